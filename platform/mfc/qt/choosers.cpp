/*
 * Runs Qt's file dialog for the model's file and folder requests. Each chooser copies the request
 * into a dialog, blocks in exec, and writes request.path with native separators only when the user
 * accepts; on cancel it returns false and leaves the request untouched.
 */
#include "platform/mfc/qt/choosers.h"

#include <QDir>
#include <QFileDialog>

#include "platform/mfc/qt/control_widgets.h"

namespace qtui {

QStringList NameFilters(const CString& filter) {
  const QStringList parts = ToQString(filter).split(u'|');
  QStringList out;
  // Steps through description and pattern pairs; a last part without a partner is ignored, and the
  // empty part made by the closing "||" ends the list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) break;
    QString patterns = parts[i + 1];
    // Qt separates patterns by spaces, so "*.txt;*.doc" becomes "*.txt *.doc". "*.*" becomes "*"
    // because Qt would match only names containing a dot.
    patterns.replace(u';', u' ');
    patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    QString description = parts[i];
    // The description usually names its patterns already: "Options Files (*.opt)".
    const qsizetype open = description.lastIndexOf(u'(');
    // The bracketed part is cut off, since the patterns are appended in brackets below and would
    // otherwise appear twice.
    if (open >= 0) description = description.left(open).trimmed();
    out << QStringLiteral("%1 (%2)").arg(description, patterns);
  }
  return out;
}

bool RunFileChooser(QWidget* parent, FileChooserRequest& request) {
  QFileDialog dialog(parent, ToQString(request.title));
  dialog.setObjectName(QStringLiteral("fileChooser"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = NameFilters(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (!request.defaultExt.IsEmpty()) dialog.setDefaultSuffix(ToQString(request.defaultExt));
  // The folder is set before the name, so that a bare file name is taken relative to it.
  if (!request.initialFolder.IsEmpty()) dialog.setDirectory(ToQString(request.initialFolder));
  if (!request.fileName.IsEmpty()) dialog.selectFile(ToQString(request.fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  request.path = FromQString(QDir::toNativeSeparators(dialog.selectedFiles().first()));
  return true;
}

bool RunFolderChooser(QWidget* parent, FolderChooserRequest& request) {
  QFileDialog dialog(parent, ToQString(request.title));
  dialog.setObjectName(QStringLiteral("folderChooser"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (!request.initialFolder.IsEmpty()) dialog.setDirectory(ToQString(request.initialFolder));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  request.path = FromQString(QDir::toNativeSeparators(dialog.selectedFiles().first()));
  return true;
}

}  // namespace qtui
