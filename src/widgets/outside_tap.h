#pragma once

class QDialog;

// A press outside a modal dialog closes it as its "取消" or "关闭" would (reject()); Esc and
// the window's close button do the same. Qt drops presses on a window that a modal dialog
// blocks, so while the pointer is outside the dialog's frame the dialog holds the pointer and
// sees that press itself; the press goes no further.
void closeOnOutsideTap(QDialog* dialog);
