#pragma once
#include <functional>
#include <memory>

class Database;

// The database a run of the program works on, opened at start. A stored server that cannot be
// reached (stopped, moved, refused) never leaves the desk without a way on: the operator may try
// again, put the address right in the server window, or go on with this computer's file for
// this run.
namespace StartDatabase {
// Opens the configured database. A file location that cannot be opened raises DbError as
// before. Null when the operator closed the question without an answer (the program ends).
// `editServer` shows the server window and returns when it is closed; by default the window
// itself, with no main window behind it.
std::unique_ptr<Database> open(const std::function<void()>& editServer = {});

// A desk started from its Start menu entry (Windows): the user's data folder is made and
// becomes the working folder (receipt templates, the keyboard program), and on the first start
// an empty database with the shipped rows is made there. Nothing is done when a database was
// chosen by hand (VELDORAN_VERITABANI) or the desk works on a server. An old program's Access
// database is pointed out to the operator, never opened. DbError when the file cannot be made.
void prepareDesk();

// The answers of the question, in the order of its buttons.
enum Answer { TryAgain = 0, EditServer = 1, UseFile = 2 };
}
