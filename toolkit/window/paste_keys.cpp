// The paste keys anywhere in the window: the clipboard's picture dealt, its text left to the box.
#include "toolkit/platform/platform.h"
#include "toolkit/window/runtime_state.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace tk {

namespace {

// An owner that does not answer within this time is given up, and the board stays as it was.
constexpr int clipboard_timeout_ms = 2000;

// Watches every key press of the application, so that the paste keys count wherever the focus
// lies in the window; the press is held back while the clipboard is read.
class PasteKeys final : public QObject {
public:
    PasteKeys() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || passing_on_) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        const Runtime& rt = runtime();
        // Ctrl+Shift+Insert pastes the primary selection, which is text; without X there is no
        // clipboard to read, and the edit box keeps its own paste.
        const bool primary =
            key->key() == Qt::Key_Insert && key->modifiers().testFlag(Qt::ControlModifier);
        if (widget == nullptr || widget->window() != rt.window ||
            !key->matches(QKeySequence::Paste) || primary || !ClipboardReading::possible() ||
            QApplication::activeModalWidget() != nullptr) {
            return false;
        }
        // A key held down repeats: one reading answers for every repeat, and the focused box
        // pastes its text again as it always did.
        if (key->isAutoRepeat()) {
            return reading_ != nullptr || !passed_on_;
        }
        focus_ = widget;
        key_ = key->key();
        modifiers_ = key->modifiers();
        text_ = key->text();
        // A later press asks again; the earlier answer is dropped with its reading.
        reading_ = std::make_unique<ClipboardReading>(
            static_cast<std::size_t>(max_file_size), clipboard_timeout_ms,
            [this](ClipboardOffer offer) { take(std::move(offer)); });
        return true;
    }

private:
    // A dialog opened meanwhile has the player's attention: the answer goes nowhere.
    void take(ClipboardOffer offer)
    {
        reading_.reset();
        passed_on_ = false;
        if (QApplication::activeModalWidget() != nullptr) {
            return;
        }
        if (offer.kind == ClipboardOffer::Kind::picture) {
            raise_picture_data(PictureBytes(std::move(offer.bytes)));
        } else if (offer.kind == ClipboardOffer::Kind::files &&
                   take_first_picture_file(offer.files)) {
            return;
        } else if (offer.text) {
            pass_on();
        }
    }
    // Read as a dropped file is read; the first that holds a picture is dropped. Only the
    // first bytes of a few files are looked at: a list may name thousands, and big ones.
    static bool take_first_picture_file(const std::vector<std::string>& files)
    {
        constexpr std::size_t files_looked_at = 16;
        constexpr std::size_t bytes_looked_at = 4096;
        for (std::size_t i = 0; i < std::min(files.size(), files_looked_at); ++i) {
            if (sniff_format(read_file_start(files[i], bytes_looked_at)) !=
                PictureFormat::unknown) {
                raise_file_drop(files[i]);
                return true;
            }
        }
        return false;
    }
    // The press, as it came, to the control that had the focus.
    void pass_on()
    {
        if (!focus_) {
            return;
        }
        QKeyEvent again(QEvent::KeyPress, key_, modifiers_, text_);
        passing_on_ = true;
        QCoreApplication::sendEvent(focus_, &again);
        passing_on_ = false;
        passed_on_ = true;
    }

    std::unique_ptr<ClipboardReading> reading_;
    QPointer<QWidget> focus_;
    int key_ = 0;
    Qt::KeyboardModifiers modifiers_;
    QString text_;
    bool passing_on_ = false;
    bool passed_on_ = false; // the last answer was text, which went on to the focused box
};

} // namespace

std::unique_ptr<QObject> make_paste_keys()
{
    return std::make_unique<PasteKeys>();
}

} // namespace tk
