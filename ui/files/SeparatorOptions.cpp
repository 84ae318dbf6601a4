/*
 * Serves a fixed table of separators by index, as entries, one-character strings or display names.
 */
#include "ui/files/SeparatorOptions.h"

#include "shell/ExceptionReporting.h"

SeparatorOptions::SeparatorOptions()
{
    // The position is the index callers pass, so reordering entries changes what an index means.
    separators_ = {{tr("Commas"), ','}, {tr("Spaces"), ' '}, {tr("Tabs"), '\t'}, {tr("Semicolons"), ';'},
                   {tr("Colons"), ':'}};
}

SeparatorType SeparatorOptions::getSeparator(int index) const
{
    // Indices -1 and 5 both give the comma; first() relies on the list never being empty.
    return index >= 0 && index < separators_.size() ? separators_.at(index) : separators_.first();
}

QString SeparatorOptions::getSeparatorAsString(int index) const
{
    return QString(QLatin1Char(getSeparator(index).separator));
}

QStringList SeparatorOptions::getNameList() const
{
    return guardSlot("SeparatorOptions::getNameList", [&] {
        QStringList names;
        for (const SeparatorType& s : separators_)
            names << s.name;
        return names;
    });
}
