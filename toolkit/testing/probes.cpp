// Test support over Qt for the window's behaviour and looks.
#include "toolkit/testing/probes.h"

#include "toolkit/platform/seam.h"
#include "toolkit/testing/qt.h"
#include "toolkit/window/widget_control.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

namespace tk::testing {

namespace {

// Null when the control has no widget or its widget is no QComboBox; each drop-down helper below
// then does nothing.
QComboBox* combo_of(ControlRef picker)
{
    return qobject_cast<QComboBox*>(widget_of(picker));
}

// Press then release, both sent straight to the target and not queued, so the widget has handled
// them by the time this returns.
void send_key(QWidget* target, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Gives the widget the focus before keys are sent; null when the control has no widget.
QWidget* focused(ControlRef control)
{
    QWidget* widget = widget_of(control);
    if (widget) {
        widget->setFocus();
    }
    return widget;
}

} // namespace

void on_window_size_write(std::function<void(int width, int height)> written)
{
    // Only one watcher at a time: a later call replaces the earlier one, and an empty function
    // clears it.
    test_hooks().window_size_write = std::move(written);
}

void request_close()
{
    if (QWidget* window = main_window()) {
        // Goes through QWidget::close, so the window's own close-event handling runs and can still
        // keep it open.
        window->close();
    }
}

void open_drop_down(ControlRef picker)
{
    if (QComboBox* combo = combo_of(picker)) {
        combo->showPopup();
        // Lets the popup's showing and layout settle before a caller asks drop_down_open.
        QCoreApplication::processEvents();
    }
}

bool drop_down_open(ControlRef picker)
{
    const QComboBox* combo = combo_of(picker);
    return combo && combo->view()->isVisible();
}

void key_in_drop_down(ControlRef picker, int row, ListKey key)
{
    QComboBox* combo = combo_of(picker);
    if (!combo) {
        return;
    }
    QAbstractItemView* list = combo->view();
    // The row is made current in the popup's own view, so the key acts on that row.
    list->setCurrentIndex(combo->model()->index(row, 0));
    // Any key other than enter or space is sent as Escape.
    const int qt_key = key == ListKey::enter   ? Qt::Key_Return
                       : key == ListKey::space ? Qt::Key_Space
                                               : Qt::Key_Escape;
    send_key(list, qt_key);
    QCoreApplication::processEvents();
}

void click_in_drop_down(ControlRef picker, int row)
{
    QComboBox* combo = combo_of(picker);
    if (!combo) {
        return;
    }
    QAbstractItemView* list = combo->view();
    // Centre of the row's rectangle in viewport coordinates. The press there holds the left button
    // and the release holds none, as Qt reports a real click.
    const QPoint at = list->visualRect(combo->model()->index(row, 0)).center();
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    }
    QCoreApplication::processEvents();
}

void key_press(ControlRef focus, Key key)
{
    // Indexed by Key's value, so this order must match the enum: up, down, page_up, page_down,
    // home, end.
    static constexpr int qt_keys[] = {Qt::Key_Up,       Qt::Key_Down, Qt::Key_PageUp,
                                      Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
    if (QWidget* widget = focused(focus)) {
        send_key(widget, qt_keys[static_cast<std::size_t>(key)]);
    }
}

void type_key(ControlRef focus, const std::string& text)
{
    if (QWidget* widget = focused(focus)) {
        // Key_unknown with text: the widget sees only the typed characters, as it would from a key
        // with no named code.
        send_key(widget, Qt::Key_unknown, QString::fromStdString(text));
    }
}

void turn_wheel(ControlRef control, int notches)
{
    QWidget* widget = widget_of(control);
    if (!widget) {
        return;
    }
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    // 120 units is one notch of Qt's angleDelta, so 2 notches give a y delta of 240. The event
    // lands at the widget's centre with no pixel delta.
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

void move_pointer(ControlRef control, int x, int y, bool left_held)
{
    pointer_event(control, x, y, QEvent::MouseMove, Qt::NoButton,
                  left_held ? Qt::LeftButton : Qt::NoButton);
}

void leave(ControlRef control)
{
    // (-1, -1) lies just outside the control's top-left corner, so the pointer is no longer over
    // it.
    move_pointer(control, -1, -1, false);
}

void on_message_box_button(std::function<void(const ButtonSeen&)> seen)
{
    if (!seen) {
        test_hooks().message_box = nullptr;
        return;
    }
    // Replaces any earlier message-box hook, on_message_box's included; whichever setter ran last
    // wins.
    test_hooks().message_box = [seen = std::move(seen)](QMessageBox& box) {
        QAbstractButton* ok = box.button(QMessageBox::Ok);
        if (ok) {
            // The mnemonic ampersand is dropped, so "&OK" reads "OK"; the button's pixels are
            // grabbed as it is drawn now.
            seen({ok->text().remove(u'&').toStdString(), to_pixels(ok->grab().toImage())});
        }
        // Accepted even without an OK button, so exec() returns and the program goes on.
        box.accept();
    };
}

bool has_hand_pointer(ControlRef control)
{
    const QWidget* widget = widget_of(control);
    return widget && widget->cursor().shape() == Qt::PointingHandCursor;
}

void type_into_file_dialogs(std::optional<std::string> text,
                            std::function<void(const std::string&)> before_return, DialogKeys keys)
{
    if (!text) {
        test_hooks().file_dialog = nullptr;
        return;
    }
    // Takes the file-dialog hook from on_file_dialog and pick_in_file_dialogs; only one of them
    // answers at a time.
    test_hooks().file_dialog = [typed = QString::fromStdString(*text),
                                before_return = std::move(before_return), keys](QFileDialog& box) {
        auto* name = box.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const auto* model = box.findChild<QFileSystemModel*>();
        // An empty text, or a dialog with no name box or no file model, is cancelled at once.
        if (name == nullptr || model == nullptr || typed.isEmpty()) {
            box.reject();
            return;
        }
        if (keys == DialogKeys::before_dialog_active) {
            if (QWidget* opener = main_window()) {
                opener->activateWindow();
                QApplication::processEvents();
            }
            // After the opener is made active, it must still be the active window and the name box
            // must lack the focus. If that state cannot be reached, the dialog is cancelled.
            if (QApplication::activeWindow() != main_window() || name->hasFocus()) {
                box.reject();
                return;
            }
        }
        const auto key = [name](int code, const QString& characters) {
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, characters);
            QApplication::sendEvent(name, &press);
            QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, characters);
            QApplication::sendEvent(name, &release);
            QApplication::processEvents();
        };
        // Each character's key code is that of its upper-case form, and its own character is the
        // text: 'a' becomes Key_A with text "a".
        const auto type = [&key](QChar c) { key(c.toUpper().unicode(), QString(c)); };
        // typed is not empty here, so this takes size() - 1 characters; a one-character text types
        // nothing before the pause.
        for (const QChar c : typed.first(typed.size() - 1)) {
            type(c);
        }
        // The dialog reads the folders that the path names in a thread of its own; a person's
        // pause gives it the time.
        const QModelIndex folder = model->index(QFileInfo(box.directory(), typed).absolutePath());
        QElapsedTimer pause;
        pause.start();
        // Waits at least 200 ms and at most 5 s, ending after 200 ms once the folder has rows;
        // processEvents lets the model's results arrive meanwhile.
        while (pause.elapsed() < 5000 && (pause.elapsed() < 200 || model->rowCount(folder) == 0)) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        type(typed.back());
        if (before_return) {
            before_return(name->text().toStdString());
        }
        // Return submits the name box as the Open button does.
        key(Qt::Key_Return, QStringLiteral("\r"));
        // A dialog that refused the name is still visible; cancelling it lets exec() return so the
        // program does not wait forever.
        if (box.isVisible()) {
            box.reject();
        }
    };
}

Pixels grab_window()
{
    QWidget* window = main_window();
    // No window gives empty pixels.
    return window ? to_pixels(window->grab().toImage()) : Pixels{};
}

} // namespace tk::testing
