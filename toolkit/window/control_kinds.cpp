// Every kind of control, made by its own maker; the group box and the edit box, which are Qt's
// own widgets but for their colours, are made here.
#include "toolkit/window/paint.h"
#include "toolkit/window/widget_control.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>

namespace tk {

namespace {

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

} // namespace

std::unique_ptr<Control> make_control(ControlRef ref, const ControlEntry& entry, QWidget* parent)
{
    switch (entry.kind) {
    case Kind::PicBox:
        return make_picture_box(ref, entry, parent);
    case Kind::Label:
        return make_label(ref, entry, parent);
    case Kind::PicBtn:
        return make_picture_button(ref, entry, parent);
    case Kind::GroupBox:
        return std::make_unique<GroupBoxControl>(ref, entry, parent);
    case Kind::EditBox:
        return std::make_unique<EditBoxControl>(ref, entry, parent);
    case Kind::ColorPicker:
        return make_colour_picker(ref, entry, parent);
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
