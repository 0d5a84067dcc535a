"""Solves a sliding-tile board by weighted A* over Manhattan distances."""

import heapq

COLUMNS = 3
ROWS = 4
CELLS = COLUMNS * ROWS
BLANK = 0

# A weight of 2 on the heuristic finds a solution within a fraction of a second
# for every board of this size, at most a few moves longer than the shortest.
WEIGHT = 2

GOAL = tuple(list(range(1, CELLS)) + [BLANK])


def _neighbours(cell):
    column, row = cell % COLUMNS, cell // COLUMNS
    found = []
    if row > 0:
        found.append(cell - COLUMNS)
    if row < ROWS - 1:
        found.append(cell + COLUMNS)
    if column > 0:
        found.append(cell - 1)
    if column < COLUMNS - 1:
        found.append(cell + 1)
    return found


NEIGHBOURS = [_neighbours(cell) for cell in range(CELLS)]


def _distance(cell, piece):
    """How far a piece lies from its home cell, piece - 1, when it is at cell."""
    if piece == BLANK:
        return 0
    home = piece - 1
    return abs(cell % COLUMNS - home % COLUMNS) + abs(cell // COLUMNS - home // COLUMNS)


DISTANCE = [[_distance(cell, piece) for piece in range(CELLS)] for cell in range(CELLS)]


def solvable(board):
    """With an odd number of columns a board can be solved exactly when its
    pieces, read row by row without the blank, have an even number of inversions."""
    pieces = [piece for piece in board if piece != BLANK]
    inversions = sum(1 for i, first in enumerate(pieces) for second in pieces[i + 1:]
                     if first > second)
    return inversions % 2 == 0


def solve(board):
    """The cells to click, in order, to bring every piece home.

    board lists the piece in each cell row by row, BLANK for the empty cell;
    each click is on the cell of a piece next to the empty cell, which slides
    into it.
    """
    start = tuple(board)
    if sorted(start) != list(range(CELLS)):
        raise ValueError(f"not a board of pieces 1 to {CELLS - 1} and a blank: {board}")
    if not solvable(start):
        raise ValueError(f"no sequence of slides solves this board: {board}")
    best_cost = {start: 0}
    came_from = {start: None}
    heuristic = sum(DISTANCE[cell][piece] for cell, piece in enumerate(start))
    frontier = [(WEIGHT * heuristic, 0, heuristic, start, start.index(BLANK))]
    while frontier:
        _, cost, heuristic, state, blank = heapq.heappop(frontier)
        if state == GOAL:
            return _clicks(came_from, state)
        if cost > best_cost[state]:
            continue
        for cell in NEIGHBOURS[blank]:
            piece = state[cell]
            after = list(state)
            after[blank], after[cell] = piece, BLANK
            after = tuple(after)
            if cost + 1 < best_cost.get(after, cost + 2):
                best_cost[after] = cost + 1
                came_from[after] = (state, cell)
                moved = heuristic - DISTANCE[cell][piece] + DISTANCE[blank][piece]
                heapq.heappush(frontier,
                               (cost + 1 + WEIGHT * moved, cost + 1, moved, after, cell))
    raise ValueError(f"no solution found for {board}")


def _clicks(came_from, state):
    clicks = []
    while came_from[state] is not None:
        state, cell = came_from[state]
        clicks.append(cell)
    clicks.reverse()
    return clicks


def apply_clicks(board, clicks):
    """The board after clicking the given cells, each next to the empty cell."""
    board = list(board)
    for cell in clicks:
        blank = board.index(BLANK)
        if cell not in NEIGHBOURS[blank]:
            raise ValueError(f"cell {cell} is not next to the empty cell {blank}")
        board[blank], board[cell] = board[cell], BLANK
    return board
