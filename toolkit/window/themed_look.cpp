// The themed look: one flat, app-wide style for the standard controls of every window.
#include "toolkit/window/paint.h"

#include <QApplication>
#include <QColor>
#include <QStyleFactory>

#include <algorithm>

namespace tk {

namespace {

// Border colours of the schemes 1, 2 and 3.
constexpr Colour scheme_borders[] = {rgb(123, 158, 189), rgb(147, 160, 112), rgb(165, 165, 165)};

// Only the standard kinds are named, so the program's own painted controls (labels, picture
// boxes, picture buttons, canvases) keep their drawing and their sizes.
QString style_sheet(const QColor& border)
{
    const QString b = border.name();
    const QString light = border.lighter(150).name();
    const QString pale = border.lighter(175).name();
    return QStringLiteral(
               "QPushButton { border: 1px solid %1; border-radius: 2px; background: #f7f9fb;"
               " padding: 3px 14px; min-width: 60px; }"
               "QPushButton:hover { background: %3; }"
               "QPushButton:pressed, QPushButton:checked { background: %2; }"
               "QPushButton:default { border-width: 2px; padding: 2px 13px; }"
               "QPushButton:disabled { color: #9a9a9a; border-color: %2; }"
               "QCheckBox::indicator, QRadioButton::indicator { width: 11px; height: 11px;"
               " border: 1px solid %1; background: white; }"
               "QRadioButton::indicator { border-radius: 6px; }"
               "QCheckBox::indicator:checked, QRadioButton::indicator:checked {"
               " background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,"
               " stop:0 %1, stop:0.55 %1, stop:0.6 white); }"
               "QGroupBox { border: 1px solid %1; margin-top: 7px; padding-top: 4px; }"
               "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
               " left: 6px; padding: 0 2px; }"
               "QLineEdit { border: 1px solid %1; background: white; padding: 0 2px; }"
               "QComboBox { border: 1px solid %1; background: white; padding: 0 4px; }"
               "QComboBox QAbstractItemView { border: 1px solid %1;"
               " selection-background-color: %3; selection-color: black; }"
               "QAbstractSpinBox { border: 1px solid %1; background: white; }")
        .arg(b, light, pale);
}

} // namespace

void apply_themed_look(int scheme)
{
    const auto index = static_cast<std::size_t>(std::clamp(scheme, 1, 3) - 1);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    qApp->setStyleSheet(style_sheet(to_qcolor(scheme_borders[index])));
}

} // namespace tk
