// Clipboard owners that misbehave, for the end-to-end tests: silent, or announcing too much.
//
// "silent" takes the clipboard and never answers; "huge" offers image/png and, asked for it,
// announces increments larger than any picture, then sends none. Prints "owner" once it owns
// the clipboard; ends when killed or when another client takes the clipboard.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Interns the name, creating the atom if the server lacks it, and blocks for the reply; a failed
// request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const std::string& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // Anything but exactly one argument, "silent" or "huge", exits with status 2.
    if (argc != 2 || (std::strcmp(argv[1], "silent") != 0 && std::strcmp(argv[1], "huge") != 0)) {
        std::fputs("usage: tavelin_clipboard_owner silent|huge\n", stderr);
        return 2;
    }
    const bool huge = std::strcmp(argv[1], "huge") == 0;
    // Connects to the display that DISPLAY names; status 1 means no connection.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // A 1 x 1 input-only window that is never mapped: it exists only as the selection owner and
    // the window requests arrive at.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom(connection, "CLIPBOARD");
    const xcb_atom_t targets = atom(connection, "TARGETS");
    const xcb_atom_t png = atom(connection, "image/png");
    const xcb_atom_t incr = atom(connection, "INCR");
    // "owner" is printed only after this request is flushed, so a test that reads it can rely on
    // the server having seen the claim.
    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
    xcb_flush(connection);
    std::puts("owner");
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // Clearing the top bit also matches events that other clients delivered through SendEvent.
        const int kind = event->response_type & 0x7F;
        // Another client took the clipboard, so the loop ends and the program exits with 0.
        if (kind == XCB_SELECTION_CLEAR) {
            std::free(event);
            break;
        }
        // In silent mode requests are read and dropped, so the requestor never receives a
        // SelectionNotify.
        if (kind == XCB_SELECTION_REQUEST && huge) {
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            // TARGETS is answered honestly with two atoms, TARGETS and image/png.
            if (request->target == targets) {
                const xcb_atom_t offered[] = {targets, png};
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                    request->property, XCB_ATOM_ATOM, 32, 2, offered);
            } else {
                // Any other target gets an INCR property announcing 300 << 20 = 314572800 bytes;
                // no chunk ever follows.
                const std::uint32_t announced = 300U << 20;
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                    request->property, incr, 32, 1, &announced);
            }
            // The notify tells the requestor that the property is set; it echoes the request's
            // fields so the requestor can match it.
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = request->property;
            // With an empty event mask the event goes to the client that created the requestor
            // window.
            xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&notify));
            xcb_flush(connection);
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
