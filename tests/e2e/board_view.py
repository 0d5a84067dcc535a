"""Reads the board off a screenshot by matching its cells with the pieces of a picture."""

import desktop
import solver

BOARD_LEFT, BOARD_TOP = 14, 88
TILE = 100
SPARE_LEFT, SPARE_TOP = 314, 388
THUMBNAIL = 10

# A cell is the empty one when its thumbnail is this close to one flat colour;
# every piece of a photograph-like picture varies far more.
FLAT_SPREAD = 8
# Thumbnails of a tile and of its own piece differ by at most about 16 (the
# squeezing smooths fine detail); those of different pieces by 28 or more.
SAME_PIECE = 24


def cell_origin(cell):
    """Window point of the top-left corner of a board cell, counted row by row."""
    return (BOARD_LEFT + TILE * (cell % solver.COLUMNS),
            BOARD_TOP + TILE * (cell // solver.COLUMNS))


def cell_centre(cell):
    left, top = cell_origin(cell)
    return left + TILE // 2, top + TILE // 2


class PieceMatcher:
    """Thumbnails of the twelve pieces that a picture is cut into."""

    def __init__(self, picture):
        piece_width = picture.width // solver.COLUMNS
        piece_height = picture.height // solver.ROWS
        self.pieces = []
        for row in range(solver.ROWS):
            for column in range(solver.COLUMNS):
                piece = picture.crop(column * piece_width, row * piece_height,
                                     piece_width, piece_height)
                self.pieces.append(piece.block_means(THUMBNAIL, THUMBNAIL))

    def identify(self, tile):
        """The number of the piece a 100 x 100 tile image shows, or None when no
        piece is close enough."""
        means = tile.block_means(THUMBNAIL, THUMBNAIL)
        distance, number = min((desktop.thumbnail_distance(means, piece), number)
                               for number, piece in enumerate(self.pieces, start=1))
        return number if distance <= SAME_PIECE else None

    def read_board(self, program, shot=None):
        """The piece in each cell, row by row, with solver.BLANK for the flat empty cell.

        Raises Pending when the cells do not show one blank and pieces 1 to 11
        each exactly once.
        """
        shot = shot or program.desktop.screenshot()
        board = []
        for cell in range(solver.CELLS):
            left, top = cell_origin(cell)
            tile = program.region(left, top, TILE, TILE, shot)
            if desktop.spread(tile.block_means(THUMBNAIL, THUMBNAIL)) <= FLAT_SPREAD:
                board.append(solver.BLANK)
            else:
                board.append(self.identify(tile))
        if None in board or sorted(board) != list(range(solver.CELLS)):
            raise desktop.Pending(f"cells show {board}")
        return board

    def read_spare(self, program, shot=None):
        return self.identify(program.region(SPARE_LEFT, SPARE_TOP, TILE, TILE, shot))
