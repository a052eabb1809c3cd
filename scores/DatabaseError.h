// The report of every score database failure, in the one form that both ways to the database
// share (CDBConnection.cpp directly, CDBConnectionKeeper.cpp through the score keeper):
// "Datenbankfehler: <library text>" and the reason, on the standard error stream only.
#pragma once

// Reports the library's text with the reason as a quiet error report; each of the two
// formatting steps is cut to 1,023 bytes.
void ReportDatabaseError(const char* libraryText, const char* reason);
