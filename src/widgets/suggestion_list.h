#pragma once

class QCompleter;

// Keeps a field's list of suggestions with its field: while the list is open it follows the
// field when the page or dialog around the field scrolls, and closes once the field leaves
// the view; it closes when a dialog opens above the field's window and does not open while
// one is up, so the dialog gets the next click.
void guardSuggestions(QCompleter* completer);
