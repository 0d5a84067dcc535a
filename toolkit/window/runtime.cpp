// The runtime: the application object, the loaded window and its controls,
// property access, event routing and the event loop.
#include "toolkit/platform/platform.h"
#include "toolkit/platform/seam.h"
#include "toolkit/window/paint.h"
#include "toolkit/window/runtime_state.h"
#include "toolkit/window/widget_control.h"

#include <QApplication>
#include <QScreen>
#include <QSessionManager>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <map>
#include <optional>
#include <vector>

namespace tk {

// A function-local static, so there is one Runtime for the whole program, built at the first call.
Runtime& runtime()
{
    static Runtime state;
    return state;
}

void destroy_now(std::uint32_t window_id)
{
    Runtime& rt = runtime();
    // A request for a window other than the loaded one, or after it is gone, does nothing, so a
    // repeated destroy is harmless.
    if (!rt.window || rt.layout.id != window_id) {
        return;
    }
    // Controls go first: they refer to widgets that the window owns.
    rt.screen_watch.reset();
    rt.paste_keys.reset();
    rt.ahead.reset();
    rt.controls.clear();
    rt.redirects.clear();
    delete rt.window;
    rt.window = nullptr;
    // Quitting only when an event loop runs lets run_event_loop return; with no loop,
    // run_event_loop sees no window and skips exec.
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::quit();
    }
}

namespace {

// Only for refs known to have been made; find_control is the form that tolerates a missing
// control.
Control& control_of(ControlRef ref)
{
    Control* control = find_control(ref);
    Q_ASSERT(control);
    return *control;
}

} // namespace

Control* find_control(ControlRef ref)
{
    const auto found = runtime().controls.find(key_of(ref));
    return found == runtime().controls.end() ? nullptr : found->second.get();
}

ControlRef control_of_widget(const QWidget* widget)
{
    // A linear scan over every control. The window's own control is skipped, so the main window's
    // widget maps to the empty ref like any widget no control holds.
    for (const auto& [key, control] : runtime().controls) {
        if (control->widget() == widget && control->entry().kind != Kind::window) {
            return control->ref();
        }
    }
    return {};
}

QWidget* main_window()
{
    return runtime().window;
}

const WindowLayout& main_window_layout()
{
    return runtime().layout;
}

std::uint32_t main_window_id()
{
    return runtime().layout.id;
}

void raise_event(ControlRef source, Handler ControlEntry::*event)
{
    Runtime& rt = runtime();
    const auto redirect = rt.redirects.find(key_of(source));
    // The handler comes from the redirect target, but the source is pushed, so event_source()
    // inside the handler still names the control that raised the event. Handlers that raise events
    // nest on the stack.
    const ControlRef target = redirect == rt.redirects.end() ? source : redirect->second;
    const Control* control = find_control(target);
    const Handler handler = control ? control->entry().*event : nullptr;
    if (!handler) {
        return;
    }
    rt.event_sources.push_back(source);
    handler();
    rt.event_sources.pop_back();
}

PropertyValue get_property(ControlRef control, Property property)
{
    Control* found = find_control(control);
    // A missing control reads as the number 0.
    return found ? found->get(property) : PropertyValue(std::int64_t{0});
}

void set_property(ControlRef control, Property property, const PropertyValue& value)
{
    if (Control* found = find_control(control)) {
        found->set(property, value);
    }
}

void move_control(ControlRef control, int left, int top, int width, int height)
{
    if (Control* found = find_control(control)) {
        found->place(left, top, width, height);
    }
}

std::string dropped_file_name()
{
    return runtime().dropped_file;
}

PictureBytes picture_data()
{
    return runtime().picture_data;
}

void redirect_events(ControlRef source, ControlRef target)
{
    const Control* from = find_control(source);
    const Control* to = find_control(target);
    // Redirects only between existing controls of one window and one kind; any other request is
    // ignored. A later redirect of the same source replaces the earlier one.
    if (from && to && source.window == target.window && from->entry().kind == to->entry().kind) {
        runtime().redirects[key_of(source)] = target;
    }
}

ControlRef event_source()
{
    const auto& sources = runtime().event_sources;
    return sources.empty() ? ControlRef{} : sources.back();
}

void destroy_window(std::uint32_t window_id)
{
    // Deferred by a zero timer, so a handler may destroy the window whose control is running it;
    // destroy_now checks the id again when the timer fires.
    QTimer::singleShot(0, qApp, [window_id] { destroy_now(window_id); });
}

void start_runtime()
{
    Runtime& rt = runtime();
    // A second call does nothing: there is only one QApplication.
    if (rt.app) {
        return;
    }
    // Static, because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "tavelin";
    static char* argv[] = {name, nullptr};
    keep_no_settings();
    // Qt connects to the display and loads its plugins meanwhile.
    const FontsReadAhead fonts;
    rt.app = new QApplication(argc, argv);
    // Qt spreads large stretches, conversions and fills over the threads of its global pool,
    // which would idle on for half a minute after: they end as soon as their work is done.
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    QApplication::setQuitOnLastWindowClosed(false);
    install_translations();
    QObject::connect(rt.app, &QGuiApplication::commitDataRequest, rt.app, answer_session_manager);
}

void register_exit_routine(void (*routine)())
{
    runtime().exit_routine = routine;
}

namespace {

// The bytes of every picture that the window and its controls draw of their own, and of the
// picture that the window shows first.
std::vector<std::span<const std::uint8_t>> own_pictures(const WindowLayout& window,
                                                        std::span<const ControlEntry> controls)
{
    // Spans into the layout's bytes; empty ones are dropped below so the read-ahead gets only real
    // pictures.
    std::vector<std::span<const std::uint8_t>> pictures{window.first_picture,
                                                        resource_bytes(window.background_picture)};
    for (const ControlEntry& entry : controls) {
        for (const Resource* resource :
             {&entry.normal_picture, &entry.hover_picture, &entry.pressed_picture}) {
            pictures.push_back(resource_bytes(*resource));
        }
    }
    std::erase_if(pictures, [](const auto& bytes) { return bytes.empty(); });
    return pictures;
}

} // namespace

void load_window(const WindowLayout& window, std::span<const ControlEntry> controls)
{
    Runtime& rt = runtime();
    // The other core reads them while this one makes the controls.
    const OwnPicturesReadAhead read_ahead(own_pictures(window, controls));
    rt.layout = window;
    // The window's own control entry places it centred on the primary screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    rt.window_as_control = ControlEntry{.name = window.title,
                                        .kind = Kind::window,
                                        .id = window.self_control,
                                        .left = screen.x() + (screen.width() - window.width) / 2,
                                        .top = screen.y() + (screen.height() - window.height) / 2,
                                        .width = window.width,
                                        .height = window.height};
    rt.window = make_main_window(window);
    rt.screen_watch =
        std::make_unique<ScreenColoursWatch>(rt.window, [] { follow_announced_screen(); });
    rt.paste_keys = make_paste_keys();
    if (!window.icon.empty()) {
        rt.window->setWindowIcon(QIcon(QPixmap::fromImage(resource_image(window.icon))));
    }
    const ControlRef self{window.id, window.self_control};
    rt.controls[key_of(self)] = make_main_window_control(self, rt.window_as_control, rt.window);
    rt.window->setFixedSize(window.width, window.height);

    // Parents before children, whatever their rows; then stack in row order.
    std::vector<const ControlEntry*> pending;
    for (const ControlEntry& entry : controls) {
        pending.push_back(&entry);
    }
    // Each pass makes every control whose parent already exists. A child listed before its parent
    // is made on the next pass; the loop stops when all are made or a pass makes none.
    for (std::size_t left_before = 0; !pending.empty() && pending.size() != left_before;) {
        left_before = pending.size();
        std::erase_if(pending, [&](const ControlEntry* entry) {
            QWidget* parent = rt.window;
            if (entry->parent != 0) {
                const Control* owner = find_control({window.id, entry->parent});
                if (!owner) {
                    return false;
                }
                parent = owner->widget();
            }
            const ControlRef ref{window.id, entry->id};
            rt.controls[key_of(ref)] = make_control(ref, *entry, parent);
            return true;
        });
    }
    Q_ASSERT(pending.empty()); // every parent names a control of the layout
    // Each lowered widget goes beneath its siblings, so after this loop the first row is on top
    // and the last row is at the bottom.
    for (const ControlEntry& entry : controls) {
        if (QWidget* widget = control_of({window.id, entry.id}).widget()) {
            widget->lower();
        }
    }

    // The creation handler runs with the window as its event source, before the window is shown.
    if (window.on_created) {
        rt.event_sources.push_back(self);
        window.on_created();
        rt.event_sources.pop_back();
    }
    // Checked again because the creation handler runs before this point.
    if (rt.window) {
        rt.window->show();
        rt.window->activateWindow();
    }
}

int run_event_loop()
{
    Runtime& rt = runtime();
    // With no window there is nothing to wait for, and the cleanup runs at once.
    if (rt.window) {
        QApplication::exec();
    }
    // However the loop ended, nothing decodes ahead beyond it: the decoders' own statics end
    // with the program.
    rt.ahead.reset();
    // Exchanged for null, so the exit routine runs at most once even if the loop is run again.
    if (auto routine = std::exchange(rt.exit_routine, nullptr)) {
        routine();
    }
    return 0;
}

} // namespace tk
