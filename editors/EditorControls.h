#pragma once

#include <QString>
#include <QStringList>

class RecordEditor;

/** The own controls of single editors, each added to the frame by its form's description. */
namespace EditorControls {

/** The leading number of a text, blanks skipped; 0 when the text begins with none. */
double leadingNumber(const QString &text);

/** frmNetwerk: chkDHCP mirrors the hidden DHCP box (0 off, -1 on) and locks every box while on. */
void buildDhcpSwitch(RecordEditor &editor);
/** frmNetwerk: the addresses are required only while DHCP is off. */
bool dhcpOff(const RecordEditor &editor);
/** frmNetwerk: writes DHCP from its box; a box left empty stores no value. */
void writeDhcp(RecordEditor &editor);

/** frmDienste: chkAktiv mirrors the hidden Status box; the user's click writes 0 or -1. */
void buildServiceFlag(RecordEditor &editor);
/** frmDienste: writes Status as the number its box begins with. */
void writeStatus(RecordEditor &editor);

/** frmLaufwerke: the drive types, which are also the pictures of their tree nodes. */
QStringList driveTypes();
/** frmLaufwerke: cmbTyp with txtTyp, the hidden box bound to Typ; the type stays chosen for the next drive. */
void buildDriveType(RecordEditor &editor);
/** frmLaufwerke: the type shown by cmbTyp. */
QString driveType(const RecordEditor &editor);
/** frmLaufwerke: writes Typ from cmbTyp. */
void writeDriveType(RecordEditor &editor);

/** frmZoneninfo: the record types of the menu, in order. */
QStringList recordTypes();
/** frmZoneninfo: cmdTyp with its menu mnuMain; a chosen type goes into Typ and the focus on to Daten. */
void buildRecordTypeMenu(RecordEditor &editor);
/** frmZoneninfo: chooses menu item index, as a click on it does. */
void mnu_Click(RecordEditor &editor, int index);

/** frmFreigaben: writes ServerID and ArbeitstationID, each only when its box is not empty. */
void writeShareOwner(RecordEditor &editor);

} // namespace EditorControls
