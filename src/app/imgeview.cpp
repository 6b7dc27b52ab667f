/*
 * Loads preview pictures and shows them in one shared, non-modal dialog. LoadScaledPicture reads a
 * file through readPreviewImage, which tries Qt first and GDAL second, and stretches the result
 * onto a filled pixmap. It only returns that pixmap; putting it in the window is a separate call
 * to setPicture. The shared viewer is held by a pointer that instance() fills and the destructor
 * clears.
 */
#include "imgeview.h"

#include "common/seams.h"

#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>

#include <gdal.h>

#include <vector>

namespace {
// Returned by reference so that instance() can set the pointer and the destructor can reset it.
imgeview*& theViewer() {
    static imgeview* v = nullptr;
    return v;
}
} // namespace

imgeview::imgeview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("imgeview"));
    setWindowTitle(QStringLiteral("Image Viewer"));
    setModal(false);
    picDisplay = new QLabel(this);
    picDisplay->setObjectName(QStringLiteral("picDisplay"));
    picDisplay->move(0, 0);
    Label1 = new QLabel(QStringLiteral("Error Loading preview."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont f = Label1->font();
    f.setBold(true);
    Label1->setFont(f);
    Label1->adjustSize();
    Label1->move(8, 8);
    Label1->hide();
    resize(320, 120);
}

imgeview::~imgeview() {
    // When a parent deletes the viewer, the next instance() call builds a new one instead of
    // returning a dangling pointer.
    if (theViewer() == this) theViewer() = nullptr;
}

imgeview* imgeview::instance(QWidget* owner) {
    if (!theViewer()) {
        // The owner counts only on the call that creates the viewer; later calls ignore it.
        theViewer() = new imgeview(owner);
        theViewer()->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return theViewer();
}

imgeview* imgeview::existing() { return theViewer(); }

void imgeview::setPicture(const QPixmap& pic) {
    picDisplay->setPixmap(pic);
    // With no picture the label shrinks to nothing and the window keeps its present size.
    if (pic.isNull()) {
        picDisplay->clear();
        picDisplay->resize(0, 0);
        return;
    }
    picDisplay->setGeometry(0, 0, pic.width(), pic.height());
    setFixedSize(pic.width(), pic.height());
}

QImage readPreviewImage(const QString& path) {
    QImageReader reader(path);
    QImage img = reader.read();
    if (!img.isNull()) return img;

    // Formats Qt has no reader for (GeoTIFF): 8-bit bands through GDAL.
    GDALAllRegister();
    const QByteArray p = path.toLocal8Bit();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    GDALDatasetH ds = GDALOpen(p.constData(), GA_ReadOnly);
    CPLPopErrorHandler();
    if (!ds) return {};
    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds), n = GDALGetRasterCount(ds);
    QImage out;
    if (w > 0 && h > 0 && n > 0) {
        // Three or more bands give a colour image from the first three; one or two give a grey
        // image from the first.
        out = QImage(w, h, n >= 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
        if (!out.isNull()) {
            const int use = n >= 3 ? 3 : 1;
            std::vector<unsigned char> buf(static_cast<size_t>(w));
            for (int b = 0; b < use && !out.isNull(); ++b) {
                GDALRasterBandH band = GDALGetRasterBand(ds, b + 1);
                for (int y = 0; y < h; ++y) {
                    if (GDALRasterIO(band, GF_Read, 0, y, w, 1, buf.data(), w, 1, GDT_Byte, 0, 0) != CE_None) {
                        out = QImage();
                        break;
                    }
                    // QImage may pad its rows, so each row's start is asked for. In colour, x = 2
                    // and b = 1 land on byte 7.
                    uchar* line = out.scanLine(y);
                    for (int x = 0; x < w; ++x) line[x * use + b] = buf[static_cast<size_t>(x)];
                }
            }
        }
    }
    GDALClose(ds);
    return out;
}

QPixmap LoadScaledPicture(const QString& path, int& width, int& height, const QColor& backColour,
                          imgeview* viewer, QLabel* errorFlag) {
    auto failed = [&] {
        orv::Dialogs::instance().message(viewer, QStringLiteral("This type of image cannot be previewed"));
        if (viewer) viewer->Label1->show();
        if (errorFlag) errorFlag->setText(QStringLiteral("1"));
        return QPixmap();
    };
    const QImage img = readPreviewImage(path);
    if (img.isNull()) return failed();
    // One -1 is enough to replace both: -1 x 200 for a 640 x 480 image becomes 640 x 480, and the
    // caller sees the new values.
    if (width == -1 || height == -1) {
        width = img.width();
        height = img.height();
    }
    QPixmap pic(width, height);
    if (pic.isNull()) return failed(); // no memory for the bitmap
    pic.fill(backColour);
    QPainter painter(&pic);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The image is stretched to the whole rectangle, so its proportions follow width and height.
    painter.drawImage(QRect(0, 0, width, height), img);
    painter.end();
    return pic;
}
