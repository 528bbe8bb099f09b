// The file and folder choosers as Qt's own file dialog (the same on every desktop, so that tests
// can drive it). A Windows filter "Options Files (*.opt)|*.opt|All Files (*.*)|*.*||" becomes
// Qt's "Options Files (*.opt);;All Files (*)"; a save chooser adds the default extension to a
// name typed without one, as the common dialog does.
#pragma once

#include <QStringList>
#include <QWidget>

#include "platform/mfc/uidriver.h"

namespace qtui {

bool RunFileChooser(QWidget* parent, FileChooserRequest& request);
bool RunFolderChooser(QWidget* parent, FolderChooserRequest& request);

// The name filters of a Windows filter string (description|patterns|...).
QStringList NameFilters(const CString& filter);

}  // namespace qtui
