#pragma once
// A database server as users write one, "postgresql://user:password@host:port/database",
// turned into a row of the driver table and a link's location, user and password. The
// schemes: postgresql and postgres, mysql, mariadb, sqlserver and mssql; and sqlite:PATH
// for a SQLite file.
#include "mfc/Afx.h"

struct CServerUrl {
    CString m_strDriver;    // a driver name of the driver table
    CString m_strLocation;  // HOST[:PORT]/DATABASE, or the file
    CString m_strUser;
    CString m_strPassword;
};

// False when the text is not such a URL; error then says why when it looked like one.
bool ParseServerUrl(const CString& text, CServerUrl& url, CString& error);

// What a tool's DB argument and options name: a server URL (its driver, location, user and
// password; --user and --password, when given, take the place of the URL's), or a location
// for --driver (the Access ODBC driver when none is given). False with the reason for a URL
// that is not one, an unknown driver, or a server location that is not HOST[:PORT]/DATABASE.
bool ResolveDatabaseArgument(const CString& database, const CString& driverOption, const CString& userOption, const CString& passwordOption,
                             CServerUrl& resolved, CString& error);
