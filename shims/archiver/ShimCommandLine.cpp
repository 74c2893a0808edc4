/*
 * Parses an archiver command line for one dialect in three steps. The line is split into fields
 * that remember whether they were quoted. The verb and switches are checked against the few forms
 * each library accepts. The remaining quoted names or bare "*" masks become the archive, the
 * folder and the name patterns. Lha and 7-Zip lead with a verb, while the other dialects carry the
 * operation as a switch. Any unknown switch, bare word or conflicting operation gives
 * kArcErrCommand.
 */
#include "shims/archiver/ShimCommandLine.h"

#include "platform/CommandLineSplit.h"
#include "shims/archiver/ArchiverExports.h"

namespace arcshim {

namespace {

using platform::SplitArgument;

bool StartsWith(std::u16string_view s, std::u16string_view p) { return s.substr(0, p.size()) == p; }

// A switch is an unquoted field of at least two characters starting with '-', so a quoted "-x"
// stays a name and a lone "-" is never a switch.
bool IsSwitch(const SplitArgument& a) { return !a.quoted && a.text.size() > 1 && a.text[0] == u'-'; }
bool IsMask(const SplitArgument& a) { return !a.quoted && a.text == u"*"; }

// A digit string 0..9 as a level; -1 when it is not one digit.
int OneDigit(std::u16string_view s)
{
    return s.size() == 1 && s[0] >= u'0' && s[0] <= u'9' ? s[0] - u'0' : -1;
}

NamePattern MakePattern(const SplitArgument& a, std::u16string_view prefix)
{
    NamePattern p;
    if (IsMask(a)) {
        p.kind = NamePattern::All;
        return p;
    }
    std::u16string_view text = a.text;
    if (!prefix.empty() && StartsWith(text, prefix))
        text.remove_prefix(prefix.size());
    if (text.size() >= 2 && text.substr(text.size() - 2) == u"/*") {
        p.kind = NamePattern::Folder;
        text.remove_suffix(2);
    } else if (text == u"*") {
        p.kind = NamePattern::All;
    }
    p.text = std::u16string(text);
    return p;
}

// The fields after the switches: archive, folder, then names. prefix is
// stripped from the archive and the names where the library uses one.
int TakePositionals(const std::vector<const SplitArgument*>& fields, std::u16string_view prefix,
                    bool folderNeeded, ParsedCommand& out)
{
    // The first field is the archive and may not be a mask; its prefix is removed, and a name left
    // empty after that refuses the line.
    if (fields.empty() || IsMask(*fields[0]))
        return kArcErrCommand;
    std::u16string_view archive = fields[0]->text;
    if (!prefix.empty() && StartsWith(archive, prefix))
        archive.remove_prefix(prefix.size());
    if (archive.empty())
        return kArcErrCommand;
    out.archive = std::u16string(archive);
    // A line that gives only the archive is accepted only when no folder is required, as for a
    // self-extracting conversion.
    if (fields.size() < 2)
        return folderNeeded ? kArcErrCommand : 0;
    if (IsMask(*fields[1]))
        return kArcErrCommand;
    out.folder = fields[1]->text;
    for (size_t i = 2; i < fields.size(); ++i)
        out.names.push_back(MakePattern(*fields[i], prefix));
    return 0;
}

// Switch groups of libunlha32: "-+1x1a1p1y1c1", "-jm2", "-jyc", "-gw3", "-jwe1", "-gu1".
bool LhaSwitch(std::u16string_view body, ParsedCommand& out)
{
    // The two-letter j/g groups take a value after the key. "jm2" sets level 2 (0 to 4 allowed),
    // "jyc" is the only jy form, and "jw"/"gw" mark self-extracting with a value of one or two
    // characters.
    if (body.size() >= 2 && (body[0] == u'j' || body[0] == u'g')) {
        const std::u16string_view key = body.substr(0, 2);
        const std::u16string_view value = body.substr(2);
        if (key == u"jm") {
            out.level = OneDigit(value);
            return out.level >= 0 && out.level <= 4;
        }
        if (key == u"jy")
            return value == u"c";
        if (key == u"jw" || key == u"gw") {
            out.selfExtracting = true;
            return !value.empty() && value.size() <= 2;
        }
        if (key == u"gu")
            return value == u"1" || value == u"0";
        return false;
    }
    // Otherwise the body is a run of groups, each a letter from "+xapycr" followed by at least one
    // digit, as in "+1x1a1p1y1c1". For the y group, a last digit of 0 turns overwrite off and any
    // other digit turns it on.
    size_t i = 0;
    bool any = false;
    while (i < body.size()) {
        const char16_t c = body[i++];
        if (std::u16string_view(u"+xapycr").find(c) == std::u16string_view::npos)
            return false;
        size_t digits = 0;
        while (i < body.size() && body[i] >= u'0' && body[i] <= u'9') {
            ++i;
            ++digits;
        }
        if (digits == 0)
            return false;
        if (c == u'y')
            out.overwrite = body[i - 1] != u'0';
        any = true;
    }
    return any;
}

bool SevenZipSwitch(std::u16string_view body, ParsedCommand& out)
{
    if (body == u"r0" || body == u"y")
        return true;
    if (body == u"aoa") {
        out.overwrite = true;
        return true;
    }
    // Tested after the fixed forms: "t" must be followed by 7z, zip or tar. The format is stored
    // before the test, but a refusal fails the whole line anyway.
    if (StartsWith(body, u"t")) {
        out.format = std::u16string(body.substr(1));
        return out.format == u"7z" || out.format == u"zip" || out.format == u"tar";
    }
    // mx= takes exactly one digit from 0 to 9, so "mx=9" gives level 9 and "mx=10" is refused.
    if (StartsWith(body, u"mx=")) {
        out.level = OneDigit(body.substr(3));
        return out.level >= 0;
    }
    if (StartsWith(body, u"mem=")) {
        out.encryption = std::u16string(body.substr(4));
        return !out.encryption.empty();
    }
    if (StartsWith(body, u"sfx")) {
        out.selfExtracting = true;
        return true;
    }
    // Any remaining switch starting with p is a password; "-p" alone sets hasPassword with an
    // empty password.
    if (StartsWith(body, u"p")) {
        out.hasPassword = true;
        out.password = std::u16string(body.substr(1));
        return true;
    }
    return false;
}

// The arguments after the verb: each switch goes to takeSwitch, each quoted
// text or mask is a field. False on a refused switch or a bare word.
bool TakeSwitchesAndFields(const std::vector<SplitArgument>& args,
                           bool (*takeSwitch)(std::u16string_view, ParsedCommand&), ParsedCommand& out,
                           std::vector<const SplitArgument*>& fields)
{
    for (size_t i = 1; i < args.size(); ++i) {
        if (IsSwitch(args[i])) {
            if (!takeSwitch(std::u16string_view(args[i].text).substr(1), out))
                return false;
        } else if (args[i].quoted || IsMask(args[i])) {
            fields.push_back(&args[i]);
        } else {
            // An unquoted word that is neither a switch nor "*" refuses the line, so every name
            // must be quoted.
            return false;
        }
    }
    return true;
}

int ParseLha(const std::vector<SplitArgument>& args, ParsedCommand& out)
{
    if (args.empty() || args[0].quoted)
        return kArcErrCommand;
    const std::u16string& verb = args[0].text;
    if (verb == u"e" || verb == u"x")
        out.operation = Operation::Extract;
    else if (verb == u"a")
        out.operation = Operation::Pack;
    else if (verb == u"s")
        out.operation = Operation::SelfExtracting;
    else
        return kArcErrCommand;
    std::vector<const SplitArgument*> fields;
    if (!TakeSwitchesAndFields(args, LhaSwitch, out, fields))
        return kArcErrCommand;
    // Lha and 7-Zip commands always recurse into folders; no switch turns this off.
    out.recurse = true;
    // Lha puts "-gb" before the archive and names; a self-extracting conversion needs no folder.
    return TakePositionals(fields, u"-gb", out.operation != Operation::SelfExtracting, out);
}

int ParseSevenZip(const std::vector<SplitArgument>& args, ParsedCommand& out)
{
    if (args.empty() || args[0].quoted)
        return kArcErrCommand;
    const std::u16string& verb = args[0].text;
    if (verb == u"x" || verb == u"e")
        out.operation = Operation::Extract;
    else if (verb == u"a")
        out.operation = Operation::Pack;
    else
        return kArcErrCommand;
    std::vector<const SplitArgument*> fields;
    if (!TakeSwitchesAndFields(args, SevenZipSwitch, out, fields))
        return kArcErrCommand;
    out.recurse = true;
    // 7-Zip fields carry no prefix and always need a destination or base folder.
    return TakePositionals(fields, u"", true, out);
}

// The libraries whose commands are switches only ("-x", "-c", ...).
int ParseSwitchLed(Dialect dialect, const std::vector<SplitArgument>& args, ParsedCommand& out)
{
    bool haveOperation = false;
    // The operation may be named more than once only if it stays the same: "-x -x" passes, while
    // "-x -c" for Tar refuses the line.
    auto setOperation = [&](Operation op) {
        if (haveOperation && out.operation != op)
            return false;
        out.operation = op;
        haveOperation = true;
        return true;
    };
    std::vector<const SplitArgument*> fields;
    for (size_t i = 0; i < args.size(); ++i) {
        const SplitArgument& a = args[i];
        if (!IsSwitch(a)) {
            if (!a.quoted && !IsMask(a))
                return kArcErrCommand;
            fields.push_back(&a);
            continue;
        }
        const std::u16string_view s = std::u16string_view(a.text).substr(1);
        bool ok = false;
        switch (dialect) {
        case Dialect::UnZip:
            if (s == u"x") ok = setOperation(Operation::Extract);
            else if (s == u"o") ok = out.overwrite = true;
            else if (s[0] == u'p') {
                out.hasPassword = true;
                out.password = std::u16string(s.substr(1));
                ok = true;
            }
            break;
        case Dialect::Zip32J:
            // "-r" and a single-digit level switch each imply a pack, so "-9" alone already names
            // the operation.
            if (s == u"r") { out.recurse = true; ok = setOperation(Operation::Pack); }
            else if (s == u"S") ok = true;
            else if (OneDigit(s) >= 0) { out.level = OneDigit(s); ok = setOperation(Operation::Pack); }
            else if (s == u"P") {
                // The password is the next field, quoted.
                if (i + 1 < args.size() && args[i + 1].quoted) {
                    out.hasPassword = true;
                    out.password = args[++i].text;
                    ok = true;
                }
            } else if (s == u"-sfx" || StartsWith(s, u"-sfx=")) {
                out.selfExtracting = true;
                ok = setOperation(Operation::SelfExtracting);
            }
            break;
        case Dialect::Tar:
            if (s == u"x") ok = setOperation(Operation::Extract);
            else if (s == u"c") ok = setOperation(Operation::Pack);
            else if (!s.empty() && (s[0] == u'z' || s[0] == u'j' || s[0] == u'J')
                     && (s.size() == 1 || (s.size() == 2 && OneDigit(s.substr(1)) >= 0))) {
                out.compression = s[0] == u'z' ? u"gzip" : s[0] == u'j' ? u"bzip2" : u"xz";
                out.level = s.size() == 2 ? OneDigit(s.substr(1)) : -1;
                ok = true;
            }
            break;
        case Dialect::Cab:
            if (s == u"x") ok = setOperation(Operation::Extract);
            else if (s == u"a") ok = setOperation(Operation::Pack);
            else if (s == u"f") { out.selfExtracting = true; ok = setOperation(Operation::SelfExtracting); }
            else if (s == u"r") ok = out.recurse = true;
            else if (s == u"o") ok = out.overwrite = true;
            else if (s == u"ms" || s == u"mz" || StartsWith(s, u"ml:") || StartsWith(s, u"mq:")) {
                // The cab method switch is kept as written, for example "ml:21", for the pack to
                // read.
                out.compression = std::u16string(s);
                ok = true;
            }
            break;
        case Dialect::Unrar:
            if (s == u"x") ok = setOperation(Operation::Extract);
            else if (s == u"s" || s == u"y") ok = true;
            else if (s == u"r") ok = out.recurse = true;
            else if (s == u"o") ok = out.overwrite = true;
            break;
        default:
            break;
        }
        if (!ok)
            return kArcErrCommand;
    }
    // A line made only of fields names no operation and is refused.
    if (!haveOperation)
        return kArcErrCommand;
    return TakePositionals(fields, u"", out.operation != Operation::SelfExtracting, out);
}

} // namespace

int ParseCommandLine(Dialect dialect, std::u16string_view line, ParsedCommand& out)
{
    // The record is reset first, so no value survives from an earlier parse; a refused line may
    // still hold values this parse set before it failed.
    out = ParsedCommand();
    const std::vector<SplitArgument> args = platform::SplitCommandLine(line);
    switch (dialect) {
    case Dialect::Lha:
        return ParseLha(args, out);
    case Dialect::SevenZip:
        return ParseSevenZip(args, out);
    default:
        return ParseSwitchLed(dialect, args, out);
    }
}

} // namespace arcshim
