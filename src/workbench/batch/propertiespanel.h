#pragma once
// The translator's properties panel: what the dataset last opened on any
// tab looks like (names, size, bands, extent). Six values copy themselves
// to the clipboard when clicked.
#include <QGroupBox>

class QLabel;

namespace orv {

struct DatasetInfo;

class PropertiesPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit PropertiesPanel(QWidget* parent = nullptr);

    // Value labels (white, bordered), by their caption.
    QLabel* Label32 = nullptr; // "Datum:"
    QLabel* Label14 = nullptr; // "Projection Group:"
    QLabel* Label13 = nullptr; // "Projcs system:"
    QLabel* Label12 = nullptr; // "Coordinate System:"
    QLabel* Label16 = nullptr; // "Width:" (copies)
    QLabel* Label17 = nullptr; // "Height:" (copies)
    QLabel* Label15 = nullptr; // "# of Bands:"
    QLabel* Label36 = nullptr; // "X minimum:" (copies)
    QLabel* Label41 = nullptr; // "X maximum:" (copies)
    QLabel* Label39 = nullptr; // "Y minimum:" (copies)
    QLabel* Label33 = nullptr; // "Y maximum:" (copies)
    // Hidden values: pixel width and height in map units, the path of the
    // raster last added, and a spare value the raster add empties.
    QLabel* Label40 = nullptr;
    QLabel* Label43 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Projectimage = nullptr;

    // Empties every value label (the raster add and clear do).
    void clearValues();

    // Fills the value labels with a dataset's names, size, bands, extent and
    // pixel size; the others keep their text.
    void show(const DatasetInfo& d);
    using QGroupBox::show;

    // The copying labels' clicks: the caption without its outer blanks goes
    // to the clipboard.
    void Label16_Click();
    void Label17_Click();
    void Label36_Click();
    void Label41_Click();
    void Label39_Click();
    void Label33_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void copyCaption(const QLabel* l);
};

} // namespace orv
