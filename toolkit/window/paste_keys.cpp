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
        if (widget == nullptr || widget->window() != rt.window ||
            !key->matches(QKeySequence::Paste) || QApplication::activeModalWidget() != nullptr) {
            return false;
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
    void take(ClipboardOffer offer)
    {
        reading_.reset();
        switch (offer.kind) {
        case ClipboardOffer::Kind::picture:
            raise_picture_data(PictureBytes(std::move(offer.bytes)));
            break;
        case ClipboardOffer::Kind::files:
            take_first_picture_file(offer.files);
            break;
        case ClipboardOffer::Kind::text:
            pass_on();
            break;
        case ClipboardOffer::Kind::nothing:
            break;
        }
    }
    // Read as a dropped file is read; the first that holds a picture is dropped.
    static void take_first_picture_file(const std::vector<std::string>& files)
    {
        for (const std::string& name : files) {
            if (sniff_format(read_file(name).span()) != PictureFormat::unknown) {
                raise_file_drop(name);
                return;
            }
        }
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
    }

    std::unique_ptr<ClipboardReading> reading_;
    QPointer<QWidget> focus_;
    int key_ = 0;
    Qt::KeyboardModifiers modifiers_;
    QString text_;
    bool passing_on_ = false;
};

} // namespace

std::unique_ptr<QObject> make_paste_keys()
{
    return std::make_unique<PasteKeys>();
}

} // namespace tk
