#pragma once
// The Image Viewer: shows a raster preview at its own size. LoadScaledPicture
// loads the preview file; when it cannot, it says so and raises the preview
// error flag.
#include <QColor>
#include <QDialog>
#include <QPixmap>
#include <QString>

class QLabel;

class imgeview : public QDialog {
    Q_OBJECT
public:
    explicit imgeview(QWidget* parent = nullptr);
    ~imgeview() override;

    // The one viewer, made on first use with the given owner.
    static imgeview* instance(QWidget* owner = nullptr);
    // The viewer when it exists (nullptr otherwise).
    static imgeview* existing();

    QLabel* picDisplay = nullptr; // the picture, at the window's top-left corner
    QLabel* Label1 = nullptr;     // "Error Loading preview."

    // Shows a picture (empty: none) and sizes the window to it.
    void setPicture(const QPixmap& pic);
};

// Reads an image file: the formats Qt reads, else through GDAL (the
// one-band GeoTIFF previews). A null image when it cannot be read.
QImage readPreviewImage(const QString& path);

// Loads the image at path and draws it on a bitmap of width x height filled
// with backColour; when either is -1 both become the image's own size. On
// failure: "This type of image cannot be previewed", the viewer's Label1
// shown, the error flag set to "1", and a null picture.
QPixmap LoadScaledPicture(const QString& path, int& width, int& height, const QColor& backColour,
                          imgeview* viewer, QLabel* errorFlag);
