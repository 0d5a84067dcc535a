// The main window: frameless, fixed in size but for the program's own writes, its background
// picture tiled; it takes dropped files and answers the session manager.
#include "toolkit/platform/platform.h"
#include "toolkit/platform/seam.h"
#include "toolkit/window/paint.h"
#include "toolkit/window/runtime_state.h"
#include "toolkit/window/widget_control.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTimer>

#include <optional>

namespace tk {

namespace {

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
        setAcceptDrops(layout.on_file_drop != nullptr || layout.on_picture_data != nullptr);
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
    // The pointer shows whether a drag may drop: only a single local file, or picture data,
    // may.
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        const Runtime& rt = runtime();
        const QMimeData* drag = event->mimeData();
        const std::string file = rt.layout.on_file_drop ? droppable_file(drag) : std::string();
        if (!file.empty() || (rt.layout.on_picture_data && !droppable_picture_type(drag).empty())) {
            event->acceptProposedAction();
            // The player is about to let go: the file is decoded while the drag goes on.
            if (!file.empty()) {
                decode_ahead(file);
            }
            return;
        }
        event->ignore();
    }
    void dragLeaveEvent(QDragLeaveEvent* event) override
    {
        forget_decoded_ahead();
        QWidget::dragLeaveEvent(event);
    }
    // The handlers run from the event loop, after the drag's source has had its answer.
    void dropEvent(QDropEvent* event) override
    {
        const QMimeData* drag = event->mimeData();
        if (std::string name = droppable_file(drag); !name.empty()) {
            event->acceptProposedAction();
            QTimer::singleShot(0, this, [name = std::move(name)] { raise_file_drop(name); });
            // After the handler: what was decoded ahead serves this drop and no later one.
            forget_decoded_ahead_later();
            return;
        }
        forget_decoded_ahead();
        const std::string type = droppable_picture_type(drag);
        const QByteArray given =
            type.empty() ? QByteArray() : drag->data(QString::fromStdString(type));
        if (given.isEmpty() || given.size() > max_file_size) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        PictureBytes bytes(reinterpret_cast<const std::uint8_t*>(given.constData()),
                           static_cast<std::size_t>(given.size()));
        QTimer::singleShot(0, this, [bytes = std::move(bytes)] { raise_picture_data(bytes); });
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
    Resource background_picture_;
    std::optional<QImage> background_;
};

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

namespace {

// Runs one of the window's handlers as the window's own event, with what it reads in `slot`
// for as long as it runs.
template <typename Payload>
void raise_with(Handler WindowLayout::*handler, Payload Runtime::*slot, const Payload& payload)
{
    Runtime& rt = runtime();
    if (!rt.window || !(rt.layout.*handler)) {
        return;
    }
    rt.*slot = payload;
    rt.event_sources.push_back({rt.layout.id, rt.layout.self_control});
    (rt.layout.*handler)();
    rt.event_sources.pop_back();
    rt.*slot = Payload{};
}

} // namespace

void raise_file_drop(const std::string& name)
{
    raise_with(&WindowLayout::on_file_drop, &Runtime::dropped_file, name);
}

void raise_picture_data(const PictureBytes& bytes)
{
    raise_with(&WindowLayout::on_picture_data, &Runtime::picture_data, bytes);
}

QWidget* make_main_window(const WindowLayout& layout)
{
    return new WindowWidget(layout);
}

std::unique_ptr<Control> make_main_window_control(ControlRef ref, const ControlEntry& entry,
                                                  QWidget* window)
{
    return std::make_unique<WindowControl>(ref, entry, window);
}

} // namespace tk
