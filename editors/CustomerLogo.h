#pragma once

class RecordEditor;
class QWidget;

/** The customer editor's own parts: the logo frame and the dial-in page laid out in rows. */
namespace CustomerLogo {
/** Adds txtLogo, cmdBrowse and cmdDelete, bound to the customer's LogoDatei. */
void build(RecordEditor &editor);
/** Lays out the dial-in page: three connections in rows, administrator, logo frame. */
bool layoutPage(RecordEditor &editor, int page, QWidget *widget);
/** Chooses the logo file; a cancelled or failing dialog leaves the path as it was. */
void cmdBrowse_Click(RecordEditor &editor);
} // namespace CustomerLogo
