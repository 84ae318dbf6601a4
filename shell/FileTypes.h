#pragma once

#include <QString>

// The program's file types and the path forms its save and open requests
// arrive in. Shared by the program and the engine bridge.

// Extensions of the native scan file and of its light variant, without a dot.
QString nativeFileExtension();        // "hv"
QString lightVariantFileExtension();  // "hvX"

// Extension, with its dot, of the files a save or export format writes
// (TarnSerializationFormat codes 0-16); ".???" for any other code.
QString fileTypeExtension(int formatCode);
// "." + the native scan-file extension (".hv").
QString nativeFileExtensionWithDot();
// The path completed with the extension unless it already ends with it
// (compared without regard to case), or ends with ".hv.raw" and the extension
// asked for is the native one.
QString fileNameWithExtension(const QString& path, const QString& extension);
// The name the engine bridge uses for the same rule when it forms a save
// target from the user's path and the format's extension.
inline QString rawCompanionFileName(const QString& path, const QString& extension)
{
    return fileNameWithExtension(path, extension);
}
// The MIME database's preferred suffix for the file name, or empty.
QString preferredSuffixForFileName(const QString& name);
// Scheme + ":" + the URL's normalised, fully decoded path.
QString normalizeUrlPath(const QString& text);
// normalizeUrlPath of the text with backslashes as slashes, up to and
// including the slash before the file name.
QString normalizedFolderPath(const QString& text);
// A file path from what normalizeUrlPath forms: "file:" and the empty scheme
// of a plain path are dropped (a plain POSIX path has no drive letter to
// stand as its scheme); a drive-letter form stays as it is.
QString localPathFromNormalizedUrl(const QString& normalized);
