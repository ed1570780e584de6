// SPDX-License-Identifier: GPL-3.0-or-later
// The icon files a desktop installs show the window's own picture: each PNG as the window draws
// it at that size, and the SVG, drawn by an SVG renderer, the same picture at every size.
#include "ui/widgets/icons.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QString Dir = QStringLiteral(KORVANE_ICON_FILES_DIR);

QImage drawn(KorvaneIcon which, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    drawKorvaneIcon(p, which);
    return image;
}

// The mean difference per channel (0 to 255) of two pictures of one size.
double difference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size()) return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * x.width() * x.height());
}

TEST(IconFiles, EachPngIsTheWindowsPictureAtItsSize) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage png(Dir + QStringLiteral("/korvane-%1.png").arg(size));
        ASSERT_FALSE(png.isNull()) << size;
        EXPECT_EQ(png.size(), QSize(size, size));
        EXPECT_TRUE(png.hasAlphaChannel()) << size;
        EXPECT_LT(difference(png, drawn(KorvaneIcon::Program, size)), 0.5) << size;
    }
    // What the window itself shows at the sizes it has.
    const QIcon window = korvaneIcon(KorvaneIcon::Program);
    for (int size : {16, 24, 32, 48, 64}) {
        const QImage png(Dir + QStringLiteral("/korvane-%1.png").arg(size));
        EXPECT_LT(difference(png, window.pixmap(size, size).toImage()), 0.5) << size;
    }
}

TEST(IconFiles, TheSvgDrawsTheSamePicture) {
    QSvgRenderer svg(Dir + QStringLiteral("/korvane.svg"));
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 32, 32));
    for (int size : {16, 48, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
        p.end();
        const double same = difference(image, drawn(KorvaneIcon::Program, size));
        const double other = difference(image, drawn(KorvaneIcon::Help, size));
        EXPECT_LT(same, 3.0) << size;
        // The measure tells pictures apart: another of the program's pictures is far off.
        EXPECT_GT(other, 10 * same + 10) << size;
    }
}

} // namespace
