// The floor for start-up: a bare frameless Qt window, 500 x 505, showing one picture.
//
// It decodes the built-in picture with Qt and draws it stretched over the whole window,
// centred on the screen as the program's window is: what any Qt program that shows a
// picture in a window of that size must spend before its first frame.
#include "assets/assets.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

class PictureWindow final : public QWidget {
public:
    explicit PictureWindow(QImage picture)
        : QWidget(nullptr, Qt::FramelessWindowHint), picture_(std::move(picture))
    {
        setFixedSize(500, 505);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(rect(), picture_);
    }

private:
    QImage picture_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto& bytes = assets::built_in_picture;
    PictureWindow window(QImage::fromData(bytes.data(), static_cast<int>(bytes.size())));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.move((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2);
    window.show();
    return QApplication::exec();
}
