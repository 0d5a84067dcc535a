// The runtime: the application object, the loaded window and its controls,
// property access, event routing and the event loop.
#include "toolkit/desktop/desktop.h"
#include "toolkit/desktop/seam.h"
#include "toolkit/window/paint.h"
#include "toolkit/window/widget_control.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QSessionManager>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <map>
#include <optional>
#include <vector>

namespace tk {

namespace {

std::uint64_t key_of(ControlRef ref)
{
    return (std::uint64_t{ref.window} << 32) | ref.control;
}

class WindowWidget;

struct Runtime {
    QApplication* app = nullptr;
    void (*exit_routine)() = nullptr;
    WindowLayout layout;
    ControlEntry window_as_control; // the window read as a control of itself
    WindowWidget* window = nullptr;
    std::map<std::uint64_t, std::unique_ptr<Control>> controls;
    std::map<std::uint64_t, ControlRef> redirects;
    std::vector<ControlRef> event_sources; // innermost event last
    std::string dropped_file;
};

Runtime& runtime()
{
    static Runtime state;
    return state;
}

// The top-level window: frameless, fixed in size but for the program's own
// writes, painting its background picture tiled from (0, 0).
class WindowWidget final : public QWidget {
public:
    explicit WindowWidget(const WindowLayout& layout)
        : background_picture_(layout.background_picture)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
        setWindowTitle(QString::fromUtf8(layout.title));
        setFocusPolicy(Qt::StrongFocus);
        // The controls take no drops, so a drop anywhere on the window comes here.
        setAcceptDrops(layout.on_file_drop != nullptr);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Decoded at the first paint, by when the window's pictures have been read ahead.
        if (!background_) {
            background_ = resource_image(background_picture_);
        }
        QPainter painter(this);
        paint_picture(painter, *background_, DisplayMode::tiled, rect(), to_qcolor(default_colour));
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // The pointer shows whether a drag may drop: only a single local file may.
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (droppable_file(event->mimeData()).empty()) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* event) override
    {
        std::string name = droppable_file(event->mimeData());
        if (name.empty()) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        // The handler runs from the event loop, after the drag's source has had its answer.
        QTimer::singleShot(0, this, [name = std::move(name)] { raise_file_drop(name); });
    }
    // Esc and the window system's close command.
    void closeEvent(QCloseEvent* event) override
    {
        if (!may_close()) {
            event->ignore();
            return;
        }
        event->accept();
        const std::uint32_t id = runtime().layout.id;
        QTimer::singleShot(0, qApp, [id] { destroy_now(id); });
    }

public:
    // Runs the window's close-request handler; true when the window may close.
    static bool may_close()
    {
        Runtime& rt = runtime();
        const CloseHandler handler = rt.layout.on_close_request;
        rt.event_sources.push_back({rt.layout.id, rt.layout.self_control});
        const bool answer = !handler || handler();
        rt.event_sources.pop_back();
        return answer;
    }

private:
    static void raise_file_drop(const std::string& name)
    {
        Runtime& rt = runtime();
        if (!rt.window || !rt.layout.on_file_drop) {
            return;
        }
        rt.dropped_file = name;
        rt.event_sources.push_back({rt.layout.id, rt.layout.self_control});
        rt.layout.on_file_drop();
        rt.event_sources.pop_back();
        rt.dropped_file.clear();
    }

    Resource background_picture_;
    std::optional<QImage> background_;
};

// An X session manager asks for the program's data both when the session ends and when it is
// merely saved, and Qt does not pass on which. Only an ending session lets programs talk to
// the user: then the close request runs, its answer is passed on, and the window itself
// stays. A plain save, which allows no talk, leaves the window as it is; a session that ends
// without talk closes the window afterwards through the ordinary close.
void answer_session_manager(QSessionManager& manager)
{
    if (!runtime().window || !manager.allowsInteraction()) {
        return;
    }
    if (!WindowWidget::may_close()) {
        manager.cancel();
    }
    manager.release();
}

// The window's own size writes go through its fixed size, so that the user
// still cannot resize it.
class WindowControl final : public WidgetControl {
public:
    WindowControl(ControlRef ref, const ControlEntry& entry, QWidget* widget)
        : WidgetControl(ref, entry, widget)
    {
    }
    void set(Property property, const PropertyValue& value) override
    {
        QWidget* w = widget();
        if (property == Property::width) {
            resize(*w, clamp_size(value.number()), w->height());
        } else if (property == Property::height) {
            resize(*w, w->width(), clamp_size(value.number()));
        } else {
            WidgetControl::set(property, value);
        }
    }

private:
    static void resize(QWidget& window, int width, int height)
    {
        window.setFixedSize(width, height);
        present_geometry_change(window);
        if (test_hooks().window_size_write) {
            test_hooks().window_size_write(width, height);
        }
    }
};

} // namespace

void destroy_now(std::uint32_t window_id)
{
    Runtime& rt = runtime();
    if (!rt.window || rt.layout.id != window_id) {
        return;
    }
    // Controls go first: they refer to widgets that the window owns.
    rt.controls.clear();
    rt.redirects.clear();
    delete rt.window;
    rt.window = nullptr;
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::quit();
    }
}

namespace {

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

void redirect_events(ControlRef source, ControlRef target)
{
    const Control* from = find_control(source);
    const Control* to = find_control(target);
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
    QTimer::singleShot(0, qApp, [window_id] { destroy_now(window_id); });
}

void start_runtime()
{
    Runtime& rt = runtime();
    if (rt.app) {
        return;
    }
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
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    rt.window_as_control = ControlEntry{.name = window.title,
                                        .kind = Kind::window,
                                        .id = window.self_control,
                                        .left = screen.x() + (screen.width() - window.width) / 2,
                                        .top = screen.y() + (screen.height() - window.height) / 2,
                                        .width = window.width,
                                        .height = window.height};
    rt.window = new WindowWidget(window);
    if (!window.icon.empty()) {
        rt.window->setWindowIcon(QIcon(QPixmap::fromImage(resource_image(window.icon))));
    }
    const ControlRef self{window.id, window.self_control};
    rt.controls[key_of(self)] =
        std::make_unique<WindowControl>(self, rt.window_as_control, rt.window);
    rt.window->setFixedSize(window.width, window.height);

    // Parents before children, whatever their rows; then stack in row order.
    std::vector<const ControlEntry*> pending;
    for (const ControlEntry& entry : controls) {
        pending.push_back(&entry);
    }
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
    for (const ControlEntry& entry : controls) {
        if (QWidget* widget = control_of({window.id, entry.id}).widget()) {
            widget->lower();
        }
    }

    if (window.on_created) {
        rt.event_sources.push_back(self);
        window.on_created();
        rt.event_sources.pop_back();
    }
    if (rt.window) {
        rt.window->show();
        rt.window->activateWindow();
    }
}

int run_event_loop()
{
    Runtime& rt = runtime();
    if (rt.window) {
        QApplication::exec();
    }
    if (auto routine = std::exchange(rt.exit_routine, nullptr)) {
        routine();
    }
    return 0;
}

} // namespace tk
