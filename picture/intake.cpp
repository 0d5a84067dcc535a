// Picture intake: decode, show whole, cut through the canvases, deal, new game.
#include "picture/intake.h"

#include "assets/assets.h"
#include "game/progress.h"
#include "game/state.h"
#include "ids/controls.h"

namespace picture {

namespace {

using tk::Property;

// A quotient of a size, computed in double precision and truncated toward zero.
int part_of(int size, int parts)
{
    return static_cast<int>(static_cast<double>(size) / parts);
}

} // namespace

const tk::PictureBytes& built_in_picture()
{
    static const tk::PictureBytes bytes(assets::built_in_picture.data(),
                                        assets::built_in_picture.size());
    return bytes;
}

namespace {

// The file named in the dialog, read and dealt unless it equals the picture in use.
void take_chosen_file()
{
    chosen_file_name = tk::get_property(ids::通用对话框1, Property::file_name).text();
    if (chosen_file_name.empty()) {
        return;
    }
    take_picture(tk::read_file(chosen_file_name));
}

} // namespace

void handle_reference_press()
{
    tk::set_property(ids::通用对话框1, Property::initial_directory, tk::run_directory());
    // A cancel leaves the dialog's file name as it was; the last confirmed file
    // is then read again and ignored when it still equals the picture in use.
    tk::open_file_dialog(ids::通用对话框1);
    take_chosen_file();
}

// The dropped file becomes the dialog's file name, so that a later cancelled dialog deals
// it again, as it would a file confirmed there.
void handle_picture_drop()
{
    tk::set_property(ids::通用对话框1, Property::file_name, tk::dropped_file_name());
    take_chosen_file();
}

// A picture pasted, or dropped as data, has no file: it is dealt, and the dialog's file name
// stays as it was.
void handle_picture_data()
{
    take_picture(tk::picture_data());
}

void handle_reference_release()
{
    take_picture(built_in_picture());
}

void release_globals()
{
    chosen_file_name = {};
    current_picture_bytes = {};
    last_picture_bytes = {};
}

void take_picture(const tk::PictureBytes& bytes)
{
    current_picture_bytes = bytes;
    if (current_picture_bytes == last_picture_bytes) {
        return;
    }
    last_picture_bytes = current_picture_bytes;
    tk::unload_image(decoded_picture);
    decoded_picture = tk::load_image(current_picture_bytes);
    cut_picture();
}

void cut_picture()
{
    tk::set_property(ids::画板1, Property::width, tk::image_width(ids::画板1, decoded_picture));
    tk::set_property(ids::画板1, Property::height, tk::image_height(ids::画板1, decoded_picture));
    tk::set_property(ids::画板1, Property::background_picture, current_picture_bytes);
    tk::set_property(ids::参考图片图片框, Property::picture,
                     tk::get_property(ids::画板1, Property::background_picture).picture());
    tk::set_property(ids::画板2, Property::height,
                     part_of(tk::get_int(ids::画板1, Property::height), game::board_rows));
    tk::set_property(ids::画板2, Property::width,
                     part_of(tk::get_int(ids::画板1, Property::width), game::board_columns));
    cut_pieces();
    game::start_new_game();
}

void cut_pieces()
{
    const double piece_w = part_of(tk::get_int(ids::画板1, Property::width), game::board_columns);
    const double piece_h = part_of(tk::get_int(ids::画板1, Property::height), game::board_rows);
    int k = 0;
    const int rows = game::board_rows;
    for (int r = 1; r <= rows; ++r) {
        const int columns = game::board_columns;
        for (int c = 1; c <= columns; ++c) {
            ++k;
            tk::copy_canvas_rect(ids::画板1, static_cast<int>((c - 1) * piece_w),
                                 static_cast<int>((r - 1) * piece_h), static_cast<int>(piece_w),
                                 static_cast<int>(piece_h), ids::画板2, 0, 0);
            tk::set_property(game::tile(k), Property::picture, tk::canvas_image(ids::画板2));
        }
    }
}

} // namespace picture
