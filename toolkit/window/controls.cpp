// The controls that have a form on the window: picture boxes, labels, picture
// buttons, the group box, the edit box and the colour picker.
#include "toolkit/window/paint.h"
#include "toolkit/window/widget_control.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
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
            if (sniff_format(bytes.span()) == PictureFormat::gif) {
                start_movie();
            } else {
                start_frames();
            }
        }
        update();
    }
    [[nodiscard]] const PictureBytes& picture() const { return bytes_; }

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
        to_screen_colours(frame_);
        update();
    }

    // Frames of other animated formats, each shown for the time the file gives it; the
    // last one stays when the animation ends.
    void start_frames()
    {
        frames_ = play_frames(bytes_.span());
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

private:
    [[nodiscard]] PicBoxWidget& box() const { return *static_cast<PicBoxWidget*>(widget()); }
};

// A group box whose background colour fills all of it, title line included; the frame
// and the title are the style's.
class GroupBoxWidget final : public QGroupBox {
public:
    GroupBoxWidget(const ControlEntry& entry, QWidget* parent)
        : QGroupBox(QString::fromUtf8(entry.text), parent),
          background_(to_qcolor(entry.back_colour))
    {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, to_qcolor(entry.text_colour));
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter(this).fillRect(rect(), background_);
        QGroupBox::paintEvent(event);
    }

private:
    QColor background_;
};

class GroupBoxControl final : public WidgetControl {
public:
    GroupBoxControl(ControlRef ref, const ControlEntry& entry, QWidget* parent)
        : WidgetControl(ref, entry, new GroupBoxWidget(entry, parent))
    {
    }
};

class EditBoxControl final : public WidgetControl {
public:
    EditBoxControl(ControlRef ref, const ControlEntry& entry, QWidget* parent)
        : WidgetControl(ref, entry, new QLineEdit(QString::fromUtf8(entry.text), parent))
    {
    }
};

struct NamedColour {
    const char* name;
    Colour colour;
};

// The picker's list; the first entry is the transparent one, selected at start.
constexpr NamedColour picker_colours[] = {
    {"透明", default_colour},     {"黑色", rgb(0, 0, 0)},     {"白色", rgb(255, 255, 255)},
    {"灰色", rgb(128, 128, 128)}, {"红色", rgb(255, 0, 0)},   {"橙色", rgb(255, 128, 0)},
    {"黄色", rgb(255, 255, 0)},   {"绿色", rgb(0, 128, 0)},   {"青色", rgb(0, 255, 255)},
    {"蓝色", rgb(0, 0, 255)},     {"紫色", rgb(128, 0, 128)}, {"粉色", rgb(255, 192, 203)},
    {"棕色", rgb(128, 64, 0)},
};

// Space confirms the highlighted colour of the open list, as Enter and a click do.
class SpaceConfirms final : public QObject {
public:
    explicit SpaceConfirms(QComboBox& combo) : QObject(&combo), combo_(combo) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space) {
            return QObject::eventFilter(watched, event);
        }
        const QModelIndex highlighted = combo_.view()->currentIndex();
        if (highlighted.isValid()) {
            combo_.hidePopup();
            combo_.setCurrentIndex(highlighted.row());
            emit combo_.activated(highlighted.row());
        }
        return true;
    }

private:
    QComboBox& combo_;
};

// The picker's list is filled when it is first shown or used: the first items of the first
// list cost Qt's item views several milliseconds of set-up, which start-up need not pay.
class ColourList final : public QComboBox {
public:
    explicit ColourList(QWidget* parent) : QComboBox(parent) {}

    [[nodiscard]] Colour chosen() const { return chosen_; }
    void choose(Colour colour)
    {
        chosen_ = colour;
        if (filled_) {
            select(colour);
        }
    }
    // The colour of the row the user confirmed.
    void confirm(int row) { chosen_ = itemData(row).value<Colour>(); }

    void showPopup() override
    {
        fill();
        QComboBox::showPopup();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        fill();
        QComboBox::paintEvent(event);
    }
    // A colour is chosen only in the open list: the keys and the wheel that would step through
    // the closed picker go on to the window instead.
    void keyPressEvent(QKeyEvent* event) override
    {
        fill();
        if (!view()->isVisible() && steps_the_choice(*event)) {
            event->ignore();
            return;
        }
        QComboBox::keyPressEvent(event);
    }
    void wheelEvent(QWheelEvent* event) override
    {
        fill();
        if (!view()->isVisible()) {
            event->ignore();
            return;
        }
        QComboBox::wheelEvent(event);
    }

private:
    // Alt+Down, F4 and Space open the list; these keys and typed letters would choose at once.
    static bool steps_the_choice(const QKeyEvent& event)
    {
        switch (event.key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            return (event.modifiers() & Qt::AltModifier) == 0;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        case Qt::Key_Space:
            return false;
        default:
            return !event.text().isEmpty() && event.text().front().isPrint();
        }
    }

    void fill()
    {
        if (filled_) {
            return;
        }
        filled_ = true;
        view()->installEventFilter(new SpaceConfirms(*this));
        for (const NamedColour& entry : picker_colours) {
            QPixmap swatch(12, 12);
            swatch.fill(to_qcolor(entry.colour));
            addItem(QIcon(swatch), QString::fromUtf8(entry.name),
                    QVariant::fromValue(entry.colour));
        }
        select(chosen_);
    }
    void select(Colour colour)
    {
        int index = findData(QVariant::fromValue(colour));
        if (index < 0) {
            addItem(QString::number(colour, 16), QVariant::fromValue(colour));
            index = count() - 1;
        }
        setCurrentIndex(index);
    }

    Colour chosen_ = default_colour;
    bool filled_ = false;
};

class ColorPickerControl final : public WidgetControl {
public:
    ColorPickerControl(ControlRef ref, const ControlEntry& entry, QWidget* parent)
        : WidgetControl(ref, entry, new ColourList(parent))
    {
        // activated is raised for every confirmed choice, the current one included,
        // and not when the list is cancelled.
        QObject::connect(&list(), &QComboBox::activated, widget(), [this, ref](int row) {
            list().confirm(row);
            raise_event(ref, &ControlEntry::on_colour_chosen);
        });
    }
    PropertyValue get(Property property) const override
    {
        if (property == Property::current_colour) {
            return std::int64_t{list().chosen()};
        }
        return WidgetControl::get(property);
    }
    void set(Property property, const PropertyValue& value) override
    {
        if (property == Property::current_colour) {
            list().choose(static_cast<Colour>(value.number()));
            return;
        }
        WidgetControl::set(property, value);
    }

private:
    [[nodiscard]] ColourList& list() const { return *static_cast<ColourList*>(widget()); }
};

} // namespace

std::unique_ptr<Control> make_control(ControlRef ref, const ControlEntry& entry, QWidget* parent)
{
    switch (entry.kind) {
    case Kind::PicBox:
        return std::make_unique<PicBoxControl>(ref, entry, parent);
    case Kind::Label:
        return make_label(ref, entry, parent);
    case Kind::PicBtn:
        return make_picture_button(ref, entry, parent);
    case Kind::GroupBox:
        return std::make_unique<GroupBoxControl>(ref, entry, parent);
    case Kind::EditBox:
        return std::make_unique<EditBoxControl>(ref, entry, parent);
    case Kind::ColorPicker:
        return std::make_unique<ColorPickerControl>(ref, entry, parent);
    case Kind::DrawPanel:
        return make_canvas(ref, entry, parent);
    case Kind::Timer:
        return make_timer(ref, entry);
    case Kind::CommonDlg:
        return make_file_dialog(ref, entry);
    case Kind::window:
        break;
    }
    return nullptr;
}

} // namespace tk
