#pragma once
// The GPS style dialog "GPS Export Settings": waypoint, route and track
// styles of the GPS-to-KML conversion. OK keeps the values for the next
// showing and the conversion; Cancel and the close box drop every change.
#include "gpskml.h"
#include "common/stylecontrols.h"

#include <QDialog>
#include <QLabel>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace orv {

// A colour box: its background is the colour; a click, Space or Return
// asks for another colour.
using GpsColorBox = ColourSwatch;

// Picture n (1..86) of the icon lists, showing the icon of name n.
QPixmap gpsIconPicture(int n);
// Fills an icon picker with pictures 1..count, in order, each item a
// picture without text (the vector styles use the first 84).
void addIconPictures(QComboBox* combo, int count);

class GPSOptions : public QDialog {
    Q_OBJECT
public:
    explicit GPSOptions(QWidget* parent = nullptr);

    // What the controls hold, as the conversion reads it.
    GpsKmlStyle gpsKmlStyle() const;

    // Icon names (hidden texts) and their picture lists.
    QLineEdit *iconsel, *routeicon, *trackicon;
    QComboBox *ImageCombo1, *ImageCombo2, *ImageCombo3;
    QListWidget* List2;  // the 86 icon names
    // Colour boxes: icon, label and line colours.
    GpsColorBox *Label14, *Label2, *Label50;   // icon: waypoints, routes, tracks
    GpsColorBox *Label11, *Label3, *Label51;   // label
    GpsColorBox *Label48, *Label70;            // line: routes, tracks (one colour)
    // Value texts and their scroll bars (waypoints, routes, tracks).
    QLabel *Label21, *Label38, *Label61;        // icon scale
    QScrollBar *VScroll1, *VScroll7, *VScroll13;
    QLabel *Label23, *Label40, *Label63;        // icon opacity
    QScrollBar *VScroll3, *VScroll9, *VScroll15;
    QLabel *Label15, *Label9, *Label55;         // label scale
    QScrollBar *VScroll2, *VScroll8, *VScroll14;
    QLabel *Label17, *Label33, *Label57;        // label opacity
    QScrollBar *VScroll4, *VScroll10, *VScroll16;
    QLabel *Label43, *Label66;                  // line width: routes, tracks
    QScrollBar *VScroll12, *VScroll18;
    QLabel *Label41, *Label64;                  // line opacity: routes, tracks
    QScrollBar *VScroll11, *VScroll17;
    QPushButton *Command39;  // OK
    QPushButton *Command36;  // Reset All
    QPushButton *Command29;  // Help
    QPushButton *Command37;  // Cancel

signals:
    // The main window's cancel flag: "0" after OK, "1" after Cancel or the close box.
    void wanttocancel(const QString& value);

public slots:
    void Command39_Click();  // OK: keep the values and hide
    void Command37_Click();  // Cancel: drop the changes
    void Command29_Click();  // Help
    void Command36_Click();  // Reset All: every colour box white

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void loadValues();
    void chooseColor(GpsColorBox* box, GpsColorBox* twin);
};

} // namespace orv
