// Test support over Qt: synthetic input, grabbed pixels and dialog answers.
#include "toolkit/testing/testing.h"

#include "toolkit/testing/qt.h"

#include "toolkit/platform/seam.h"
#include "toolkit/window/paint.h"
#include "toolkit/window/widget_control.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QUrl>
#include <QWindow>
#include <QtTest/qtestmouse.h>

namespace tk::testing {

namespace {

void send_mouse(ControlRef ref, QEvent::Type type, Button button, int x, int y)
{
    // Any button other than left is sent as the right button.
    const Qt::MouseButton qt_button = button == Button::left ? Qt::LeftButton : Qt::RightButton;
    // Only a press lists its button as held; a release reports none held, as Qt's own release
    // events do.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? qt_button : Qt::NoButton;
    pointer_event(ref, x, y, type, qt_button, held);
}

} // namespace

void pointer_event(ControlRef ref, int x, int y, QEvent::Type type, Qt::MouseButton button,
                   Qt::MouseButtons held)
{
    // Nothing is sent for a control without a widget, or whose top-level window has no QWindow
    // yet.
    const QWidget* widget = widget_of(ref);
    QWidget* window = widget ? widget->window() : nullptr;
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle) {
        return;
    }
    // Each event a second apart, so that two presses never make a double click.
    static int timestamp = 0;
    // Shared by every caller and only ever growing: the first event carries 1000, the second 2000.
    timestamp += 1000;
    // (x, y) is in the control's own coordinates and is moved into the top-level window's, which
    // the QWindow expects; the global point follows from that.
    const QPointF at = widget->mapTo(window, QPoint(x, y));
    // Goes through Qt's window-system side, so Qt itself picks the receiver and handles grabs,
    // enter and leave as for a real pointer, unlike sendEvent to a single widget.
    qt_handleMouseEvent(handle, at, handle->mapToGlobal(at), held, button, type, Qt::NoModifier,
                        timestamp);
}

Pixels to_pixels(const QImage& image)
{
    if (image.isNull()) {
        return {};
    }
    // Converted first so each scanline holds 32-bit 0xffRRGGBB words, whatever the source format.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    Pixels pixels{rgb.width(), rgb.height(), {}};
    pixels.rgb.reserve(static_cast<std::size_t>(rgb.width()) *
                       static_cast<std::size_t>(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // Masking off the top byte leaves 0x00RRGGBB. Rows are stored from the top, so pixel
            // (x, y) sits at y * width + x.
            pixels.rgb.push_back(row[x] & 0xFFFFFFu);
        }
    }
    return pixels;
}

// An unknown ref finds no control, and so yields no widget.
QWidget* widget_of(ControlRef ref)
{
    const Control* control = find_control(ref);
    return control ? control->widget() : nullptr;
}

Pixels grab(ControlRef control)
{
    QWidget* widget = widget_of(control);
    return widget ? to_pixels(widget->grab().toImage()) : Pixels{};
}

Pixels decode(const PictureBytes& bytes)
{
    DecodeRequest whole = picture_request();
    // The usual picture request with only its cover cleared; its other settings, the thread count
    // among them, are kept.
    whole.cover = {};
    return to_pixels(decode_image(bytes.span(), whole));
}

bool set_screen_profile(std::span<const std::uint8_t> icc)
{
    return tk::set_screen_profile(icc);
}

void set_decode_threads(int threads)
{
    tk::set_decode_threads(threads);
}

int decode_threads()
{
    // Read from the same picture_request that decode starts from.
    return picture_request().threads;
}

Pixels backing(ControlRef canvas)
{
    const QImage* image = canvas_backing(canvas);
    // A canvas without a backing image gives empty pixels.
    return image ? to_pixels(*image) : Pixels{};
}

int held_reduction(ControlRef picture_box)
{
    // Read from the decoded picture now held in the box's picture property.
    return decoded(get_property(picture_box, Property::picture).picture())->held_reduction();
}

std::uint32_t button_face_rgb()
{
    // QColor::rgb puts alpha in the top byte; the mask drops it, leaving 0x00RRGGBB.
    return to_qcolor(default_colour).rgb() & 0xFFFFFFu;
}

void press(ControlRef control, Button button, int x, int y)
{
    send_mouse(control, QEvent::MouseButtonPress, button, x, y);
}

void release(ControlRef control, Button button, int x, int y)
{
    send_mouse(control, QEvent::MouseButtonRelease, button, x, y);
}

namespace {

// A key pressed on the control, which takes the focus first.
void press_key(ControlRef focus, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Only the press is sent, with no release, and the widget takes the focus first; a control
    // without a widget gets nothing.
    QWidget* widget = widget_of(focus);
    if (!widget) {
        return;
    }
    widget->setFocus();
    QKeyEvent press_event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press_event);
}

} // namespace

void key_escape(ControlRef focus)
{
    press_key(focus, Qt::Key_Escape, Qt::NoModifier);
}

void key_paste(ControlRef focus)
{
    // Ctrl+V, the paste shortcut.
    press_key(focus, Qt::Key_V, Qt::ControlModifier);
}

std::vector<ControlRef> stacking_order()
{
    std::vector<ControlRef> order;
    QWidget* window = main_window();
    if (!window) {
        return order;
    }
    // children() runs from the bottom of the stack to the top.
    const QObjectList children = window->children();
    // Walked from the end, so the result runs from top to bottom. Non-widget children, and widgets
    // whose control id is 0, are left out.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (const auto* widget = qobject_cast<QWidget*>(*it)) {
            if (const ControlRef ref = control_of_widget(widget); ref.control != 0) {
                order.push_back(ref);
            }
        }
    }
    return order;
}

bool window_exists()
{
    return main_window() != nullptr;
}

void destroy_window_now()
{
    destroy_now(main_window_id());
}

bool window_is_frameless()
{
    const QWidget* window = main_window();
    // Frameless alone is not enough: a window that still asks for a maximize button counts as not
    // frameless.
    return window && window->windowFlags().testFlag(Qt::FramelessWindowHint) &&
           !window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
}

bool window_is_visible()
{
    const QWidget* window = main_window();
    return window && window->isVisible();
}

std::uint64_t natural_size_decodes()
{
    return tk::natural_size_decodes();
}

std::uint64_t pixels_turned_to_screen()
{
    return tk::pixels_turned_to_screen();
}

std::string window_title()
{
    const QWidget* window = main_window();
    return window ? window->windowTitle().toStdString() : std::string{};
}

bool has_focus_policy_tab(ControlRef control)
{
    const QWidget* widget = widget_of(control);
    // TabFocus is a bit that StrongFocus and WheelFocus also carry, so those policies count too.
    return widget && (widget->focusPolicy() & Qt::TabFocus) != 0;
}

bool timer_active(ControlRef timer)
{
    // A period above zero counts as running; zero or less counts as stopped.
    return get_property(timer, Property::timer_period).number() > 0;
}

void on_message_box(std::function<void(const MessageSeen&)> seen)
{
    if (!seen) {
        test_hooks().message_box = nullptr;
        return;
    }
    // Replaces any earlier message-box hook, on_message_box_button's included.
    test_hooks().message_box = [seen = std::move(seen)](QMessageBox& box) {
        // Icons map back to the flags that message_box takes; any other icon reads 0.
        const int icon = box.icon() == QMessageBox::Warning       ? message_warning
                         : box.icon() == QMessageBox::Information ? message_information
                                                                  : 0;
        // The button count comes from the box's own list. The box is then accepted, so exec()
        // returns.
        seen({box.text().toStdString(), box.windowTitle().toStdString(), icon, box.isModal(),
              static_cast<int>(box.buttons().size())});
        box.accept();
    };
}

namespace {

// The file names that the dialog lists under its chosen type, once its folder has loaded.
std::vector<std::string> listed_files(QFileDialog& box)
{
    std::vector<std::string> listed;
    auto* model = box.findChild<QFileSystemModel*>();
    // Without the file model or the list view the result is empty.
    if (model == nullptr || box.findChild<QListView*>("listView") == nullptr) {
        return listed;
    }
    // The model lists the folder in the background; wait for it briefly.
    const QString folder_path = box.directory().absolutePath();
    // Polls up to 200 times with 10 ms of events each, about 2 s at most, and stops once the
    // folder has rows; an empty folder uses the whole wait.
    for (int i = 0; i < 200 && model->rowCount(model->index(folder_path)) == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const QModelIndex folder = model->index(folder_path);
    for (int row = 0; row < model->rowCount(folder); ++row) {
        const QModelIndex index = model->index(row, 0, folder);
        // Only entries that are not folders are taken.
        if (!model->isDir(index)) {
            listed.push_back(model->fileName(index).toStdString());
        }
    }
    return listed;
}

} // namespace

void on_file_dialog(std::function<std::optional<std::string>(const DialogSeen&)> answer)
{
    if (!answer) {
        test_hooks().file_dialog = nullptr;
        return;
    }
    test_hooks().file_dialog = [answer = std::move(answer)](QFileDialog& box) {
        DialogSeen seen;
        seen.title = box.windowTitle().toStdString();
        // Every entry of the type list, shown as the list shows it.
        if (const auto* types = box.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < types->count(); ++i) {
                seen.filters.push_back(types->itemText(i).toStdString());
            }
        }
        // The patterns are the last bracketed part of the full filter, "name (*.a *.b)"; the
        // type list and selectedNameFilter show the name alone.
        const auto* types = box.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        // Without the type list this is the first filter; an index out of range gives an empty
        // string and so no patterns.
        const QString chosen = box.nameFilters().value(types ? types->currentIndex() : 0);
        const auto open = chosen.lastIndexOf(u'(');
        if (open >= 0 && chosen.endsWith(u')')) {
            // For "Pictures (*.bmp *.png)" the bracket is at 9, and mid(10, 22 - 9 - 2) yields
            // "*.bmp *.png".
            const QString list = chosen.mid(open + 1, chosen.size() - open - 2);
            // A pattern matches any case, "*.[bB][mM][pP]": shown here as "*.bmp".
            static const QRegularExpression any_case(QStringLiteral("\\[(\\w)\\w\\]"));
            for (QString pattern : list.split(u' ', Qt::SkipEmptyParts)) {
                seen.patterns.push_back(
                    pattern.replace(any_case, QStringLiteral("\\1")).toStdString());
            }
        }
        // The directory in the file system's byte form, like file names elsewhere.
        seen.directory = QFile::encodeName(box.directory().absolutePath()).toStdString();
        if (const auto* name = box.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            seen.prefilled_name = name->text().toStdString();
        }
        seen.widget_based = box.testOption(QFileDialog::DontUseNativeDialog);
        seen.existing_files_only = box.fileMode() == QFileDialog::ExistingFile;
        seen.listed = listed_files(box);
        // Choosing each filter changes what the dialog lists. After the loop the first filter is
        // chosen, whichever one was current before.
        const QStringList filters = box.nameFilters();
        for (const QString& filter : filters) {
            box.selectNameFilter(filter);
            seen.listed_per_filter.push_back(listed_files(box));
        }
        if (!filters.isEmpty()) {
            box.selectNameFilter(filters.constFirst());
        }
        // No answer cancels the dialog.
        const std::optional<std::string> choice = answer(seen);
        if (!choice) {
            box.reject();
            return;
        }
        // A file selected in the list would win over the typed name.
        if (auto* list = box.findChild<QListView*>(QStringLiteral("listView"))) {
            list->clearSelection();
        }
        auto* name = box.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name) {
            // Without the name box the answer is not typed, and accept works on whatever the
            // dialog already holds.
            name->setText(QString::fromStdString(*choice));
        }
        // QFileDialog::accept checks the typed name as the OK button would.
        static_cast<QDialog&>(box).accept();
    };
}

// ---- Added for the game and picture tests ----

void on_events_processed(std::function<void()> processed)
{
    if (!processed) {
        // An empty function puts back the plain pump, which only delivers pending events.
        event_pump() = deliver_pending_events;
        return;
    }
    // processed runs after each delivery, so it sees the state that the pending events left.
    event_pump() = [processed = std::move(processed)] {
        deliver_pending_events();
        processed();
    };
}

void on_random_use(std::function<void(const RandomUse&)> used)
{
    if (!used) {
        test_hooks().random_seeded = nullptr;
        test_hooks().random_drawn = nullptr;
        return;
    }
    // A seed is reported with only seeded set; each draw is reported with its bounds and result,
    // and seeded left at its default.
    test_hooks().random_seeded = [used] { used({.seeded = true}); };
    // used is copied into the seed hook before it is moved here; swapping the two lines would
    // leave the seed hook holding an empty function.
    test_hooks().random_drawn = [used = std::move(used)](int low, int high, int drawn) {
        used({.low = low, .high = high, .drawn = drawn});
    };
}

std::string shown_text(ControlRef control)
{
    QWidget* widget = widget_of(control);
    // Checked in order: a group box's title, a line edit's text, a picker's current text, and
    // otherwise the caption property.
    if (const auto* group = qobject_cast<QGroupBox*>(widget)) {
        return group->title().toStdString();
    }
    if (const auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->text().toStdString();
    }
    if (auto* picker = qobject_cast<QComboBox*>(widget)) {
        // The picker fills its list when it is first painted.
        picker->grab();
        return picker->currentText().toStdString();
    }
    return get_property(control, Property::caption).text();
}

std::uint32_t parent_id(ControlRef control)
{
    const QWidget* widget = widget_of(control);
    // 0 for a control without a widget; otherwise the id of the control whose widget is its direct
    // Qt parent.
    return widget ? control_of_widget(widget->parentWidget()).control : 0;
}

} // namespace tk::testing
