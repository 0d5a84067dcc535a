// Picture boxes: a picture stretched (or as the box's mode says) over the background colour,
// sharp at any size; a multi-frame GIF, WebP or AVIF plays.
#include "toolkit/window/paint.h"
#include "toolkit/window/widget_control.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QTimer>

namespace tk {

namespace {

// A picture box: its picture stretched (or as its mode says) over its
// background colour, sharp at any size; a multi-frame GIF, WebP or AVIF plays.
class PicBoxWidget final : public QWidget {
public:
    PicBoxWidget(ControlRef ref, const ControlEntry& entry, QWidget* parent)
        : QWidget(parent), ref_(ref), entry_(entry)
    {
        frame_timer_.setSingleShot(true);
        QObject::connect(&frame_timer_, &QTimer::timeout, this, [this] { show_next_frame(); });
    }

    void set_picture(const PictureBytes& bytes)
    {
        // The players read the bytes they play, so they go before the bytes they read.
        frame_timer_.stop();
        movie_.reset();
        movie_buffer_.reset();
        frames_.reset();
        frame_ = QImage();
        bytes_ = bytes;
        still_ = decoded(bytes);
        if (entry_.play_animation && still_->frame_count() > 1) {
            if (still_->format() == PictureFormat::gif) {
                start_movie();
            } else {
                start_frames();
            }
        }
        update();
    }
    [[nodiscard]] const PictureBytes& picture() const { return bytes_; }
    // The still and the frames in the colours of picture_request's screen, the frame on show
    // at once: Qt's player gives it again; the other players, which turn their frames as they
    // decode them, play again from the first while they play (an animation that has ended keeps
    // its last frame). The still may have followed already, as a part of a picture that another
    // control shows: what this box stretched of it goes anyway.
    void follow_screen()
    {
        if (!still_) {
            return;
        }
        still_->show_in(picture_request().screen);
        stretched_.forget();
        if (movie_) {
            take_movie_frame();
        } else if (frames_) {
            frame_timer_.stop();
            start_frames();
        }
        update();
    }

protected:
    // On a screen of another density the window repaints at once: the picture is brought to
    // it here, before any paint, so that no paint decodes.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ScreenChangeInternal && still_) {
            still_->cover(picture_cover());
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor background = to_qcolor(entry_.back_colour);
        const QSize device_size = device_size_of(rect(), devicePixelRatioF());
        if (!frame_.isNull()) {
            paint_prepared(painter, stretched_.at(frame_, device_size), rect(), background,
                           devicePixelRatioF());
            return;
        }
        if (entry_.display_mode == DisplayMode::stretched) {
            paint_prepared(painter, stretched_.at(still_, device_size), rect(), background,
                           devicePixelRatioF());
            return;
        }
        paint_picture(painter, still_ ? still_->natural() : QImage(), entry_.display_mode, rect(),
                      background);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            raise_event(ref_, &ControlEntry::on_left_press);
        }
    }

private:
    void start_movie()
    {
        const auto* raw = reinterpret_cast<const char*>(bytes_.data());
        movie_buffer_ = std::make_unique<QBuffer>();
        movie_buffer_->setData(raw, static_cast<qsizetype>(bytes_.size()));
        movie_buffer_->open(QIODevice::ReadOnly);
        movie_ = std::make_unique<QMovie>(movie_buffer_.get(), QByteArray("gif"));
        movie_->setCacheMode(QMovie::CacheNone);
        QObject::connect(movie_.get(), &QMovie::frameChanged, this, [this] { take_movie_frame(); });
        movie_->start();
        if (frame_.isNull()) {
            take_movie_frame();
        }
    }
    // Qt's player gives sRGB's numbers, which each frame shows in the screen's colours.
    void take_movie_frame()
    {
        frame_ = movie_->currentImage();
        to_screen_colours(frame_, picture_request());
        update();
    }

    // Frames of other animated formats, each shown for the time the file gives it; the
    // last one stays when the animation ends.
    void start_frames()
    {
        frames_ = play_frames(still_->format(), bytes_.span(), picture_request());
        if (frames_) {
            show_next_frame();
        }
    }
    void show_next_frame()
    {
        int delay_ms = 0;
        QImage next = frames_ ? frames_->next(delay_ms) : QImage();
        if (next.isNull()) {
            frames_.reset();
            return;
        }
        frame_ = std::move(next);
        frame_timer_.start(delay_ms);
        update();
    }

    ControlRef ref_;
    const ControlEntry& entry_;
    PictureBytes bytes_;
    std::shared_ptr<const DecodedPicture> still_;
    std::unique_ptr<QBuffer> movie_buffer_;
    std::unique_ptr<QMovie> movie_;
    std::unique_ptr<FramePlayer> frames_;
    QImage frame_;
    QTimer frame_timer_;
    StretchedPicture stretched_;
};

class PicBoxControl final : public WidgetControl {
public:
    PicBoxControl(ControlRef ref, const ControlEntry& entry, QWidget* parent)
        : WidgetControl(ref, entry, new PicBoxWidget(ref, entry, parent))
    {
    }
    PropertyValue get(Property property) const override
    {
        if (property == Property::picture) {
            return box().picture();
        }
        return WidgetControl::get(property);
    }
    void set(Property property, const PropertyValue& value) override
    {
        if (property == Property::picture) {
            box().set_picture(value.picture());
            return;
        }
        WidgetControl::set(property, value);
    }
    void follow_screen() override { box().follow_screen(); }

private:
    [[nodiscard]] PicBoxWidget& box() const { return *static_cast<PicBoxWidget*>(widget()); }
};

} // namespace

std::unique_ptr<Control> make_picture_box(ControlRef ref, const ControlEntry& entry,
                                          QWidget* parent)
{
    return std::make_unique<PicBoxControl>(ref, entry, parent);
}

} // namespace tk
