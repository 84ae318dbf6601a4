#pragma once

#include <QString>

#include <optional>

// The texts of the laser scanner's command channel and FTP server: what the
// uploader sends and how it reads the answers. Everything from the device is
// outside input.

// The project open on the device (from the reply to "currentproject").
struct ScannerProject {
    QString path;  // always begins with "/"
    QString name;
    QString uuid;
};

// Reads path, name and uuid (element names in any case) from the reply;
// empty when one of them is missing or empty.
std::optional<ScannerProject> parseCurrentProjectReply(const QString& reply);
// True when the first ret element carries exactly cmd=addscan, err=0,
// msg=ok, in this order (any case).
bool parseAddScanReply(const QString& reply);
// The registration line of a scan file with the project.
QString addScanCommand(const QString& fileName, const ScannerProject& project);

// Why a text cannot go into a command line: a double quote, a CR or an LF
// ends the quoted field or the line and would let the rest pass as a
// command. Empty when it can go.
bool isSafeCommandText(const QString& text);
// Project identifiers are braces, hyphens, letters and digits.
bool isSafeProjectUuid(const QString& uuid);

// The data port of a "227" reply: its six comma-separated fields between
// the last parentheses, each 0-255. The address fields are read but not
// used: data connections go to the control connection's peer.
std::optional<quint16> passiveDataPort(const QString& reply);

// Whether a LIST listing (Unix or DOS lines, or bare names) has an entry
// named exactly `fileName`, compared without regard to case.
bool listingHasEntry(const QString& listing, const QString& fileName);
