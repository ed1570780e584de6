// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon as the files a desktop installs, from the picture the window uses:
//   korvane_icon_files DIR   ->   DIR/korvane.svg and DIR/korvane-N.png for each size N.
#include "ui/widgets/icons.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

// Side of the square the icon is drawn in, in the drawing's own units: the SVG takes it as its
// size and view box, and the PNGs are scaled from it.
constexpr int Grid = 32;
const int PngSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool writeSvg(const QString& file) {
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(QSize(Grid, Grid));
    svg.setViewBox(QRect(0, 0, Grid, Grid));
    svg.setTitle(QStringLiteral("Korvane"));
    svg.setDescription(QStringLiteral("A joystick in front of a note"));
    QPainter p;
    if (!p.begin(&svg)) return false;
    p.setRenderHint(QPainter::Antialiasing);
    drawKorvaneIcon(p, KorvaneIcon::Program);
    return p.end();
}

bool writePng(const QString& file, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the parts the icon leaves free must be cleared
    // first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The cast comes before the division: whole numbers would turn 48 / 32 into 1 instead of 1.5,
    // and 16 / 32 into 0.
    p.scale(double(size) / Grid, double(size) / Grid);
    drawKorvaneIcon(p, KorvaneIcon::Program);
    p.end();
    return image.save(file, "PNG");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // True as well when the folder exists already; missing parents are made too.
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    bool ok = writeSvg(dir.filePath(QStringLiteral("korvane.svg")));
    for (int size : PngSizes)
        ok = writePng(dir.filePath(QStringLiteral("korvane-%1.png").arg(size)), size) && ok;
    if (!ok) std::fprintf(stderr, "could not write every icon file in %s\n", argv[1]);
    return ok ? 0 : 1;
}
