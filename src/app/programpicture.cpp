// SPDX-License-Identifier: GPL-3.0-or-later
#include "programpicture.h"

#include <QPainter>

namespace qv {

namespace {

// Drawn on a 64 x 64 grid.
constexpr int kGrid = 64;
// The face fills the 64-unit grid but for a 2-unit margin on every side, so its circle runs from 2
// to 62 and centres on 32.
constexpr QRect kFace(2, 2, 60, 60);
const QColor kFaceColour(0, 0, 128);
// The play sign's corners in grid units; the tip's y of 32 puts it on the face's centre line.
constexpr QPointF kPlay[] = {{25, 17}, {49, 32}, {25, 47}};

} // namespace

QPixmap programPicture(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling maps grid units onto pixels: for size 32 each unit is half a pixel and the face
    // spans 1 to 31.
    painter.scale(size / double(kGrid), size / double(kGrid));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kFaceColour);
    painter.drawEllipse(kFace);
    painter.setBrush(Qt::white);
    painter.drawPolygon(kPlay, 3);
    return pixmap;
}

QByteArray programPictureSvg() {
    QByteArray points;
    for (const QPointF& p : kPlay)
        points += QByteArray::number(p.x()) + ',' + QByteArray::number(p.y()) + ' ';
    // Drops the space after the last point, leaving "25,17 49,32 25,47".
    points.chop(1);
    const QByteArray grid = QByteArray::number(kGrid);
    // The ellipse comes from kFace, with centre 2 + 60 / 2 = 32 and radii 30, so the SVG draws the
    // same shapes as programPicture.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + grid + "\" height=\"" + grid +
           "\" viewBox=\"0 0 " + grid + ' ' + grid + "\">\n  <ellipse cx=\"" +
           QByteArray::number(kFace.x() + kFace.width() / 2.0) + "\" cy=\"" +
           QByteArray::number(kFace.y() + kFace.height() / 2.0) + "\" rx=\"" +
           QByteArray::number(kFace.width() / 2.0) + "\" ry=\"" +
           QByteArray::number(kFace.height() / 2.0) + "\" fill=\"" + kFaceColour.name().toLatin1() +
           "\"/>\n  <polygon points=\"" + points + "\" fill=\"#ffffff\"/>\n</svg>\n";
}

} // namespace qv
