#include "win32/rc/resource_compiler.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>

#include "win32/kernel/unicode.h"
#include "win32/rc/script_lexer.h"
#include "winuser.h"

namespace platform::rc {

namespace {

// Little-endian binary building.
class Writer {
public:
    std::vector<std::uint8_t> bytes;
    void Byte(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void Word(unsigned v)
    {
        Byte(v & 0xFF);
        Byte((v >> 8) & 0xFF);
    }
    void Dword(std::uint32_t v)
    {
        Word(v & 0xFFFF);
        Word(v >> 16);
    }
    void Text(const std::string& s)  // NUL-terminated UTF-16 from the script's UTF-8
    {
        Chars(s);
        Word(0);
    }
    void Chars(const std::string& s)  // UTF-16 without a terminator
    {
        for (char16_t c : kernel::Utf16FromWide(kernel::WideFromUtf8(s)))
            Word(c);
    }
    void Align4()
    {
        while (bytes.size() % 4)
            Byte(0);
    }
};

class Parser {
public:
    Parser(std::vector<Token> tokens, std::string folder) : tokens_(std::move(tokens)), folder_(std::move(folder)) {}

    std::vector<Resource> Run()
    {
        while (Peek().type != TokenType::End)
            Statement();
        StringBlocks();
        return std::move(resources_);
    }

private:
    const Token& Peek(std::size_t ahead = 0) const
    {
        static const Token end;
        return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead] : end;
    }
    const Token& Next()
    {
        const Token& t = Peek();
        if (pos_ < tokens_.size())
            ++pos_;
        return t;
    }
    [[noreturn]] void Error(const std::string& message) const
    {
        const Token& t = Peek().type == TokenType::End && !tokens_.empty() ? tokens_.back() : Peek();
        Fail(t.file.empty() ? "<script>" : t.file, t.line, message);
    }
    bool IsWord(const char* word, std::size_t ahead = 0) const
    {
        const Token& t = Peek(ahead);
        return t.type == TokenType::Identifier && t.text == word;
    }
    bool IsPunct(const char* p) const { return Peek().type == TokenType::Punct && Peek().text == p; }
    bool Accept(const char* p)
    {
        if (IsPunct(p)) {
            Next();
            return true;
        }
        return false;
    }
    void Expect(const char* p)
    {
        if (!Accept(p))
            Error(std::string("expected '") + p + "'");
    }
    bool AcceptBegin()
    {
        if (IsWord("BEGIN") || IsPunct("{")) {
            Next();
            return true;
        }
        return false;
    }
    void ExpectBegin()
    {
        if (!AcceptBegin())
            Error("expected BEGIN or '{'");
    }
    bool AcceptEnd()
    {
        if (IsWord("END") || IsPunct("}")) {
            Next();
            return true;
        }
        return false;
    }
    std::string ExpectString()
    {
        if (Peek().type != TokenType::String)
            Error("expected a string");
        return Next().text;
    }

    // primary -> number | symbol | '(' expr ')' | '-' primary | '~' primary
    long Primary()
    {
        const Token& t = Peek();
        if (t.type == TokenType::Number)
            return Next().value;
        if (Accept("("))
        {
            long v = Expression();
            Expect(")");
            return v;
        }
        if (Accept("-"))
            return -Primary();
        if (Accept("~"))
            return ~Primary();
        if (t.type == TokenType::Identifier) {
            auto it = BuiltinSymbols().find(t.text);
            if (it == BuiltinSymbols().end())
                Error("undefined symbol '" + t.text + "'");
            Next();
            return it->second;
        }
        Error("expected a number or a symbol");
    }

    // expr -> primary (('|' | '+' | '-') primary)*
    long Expression()
    {
        long v = Primary();
        for (;;) {
            if (Accept("|"))
                v |= Primary();
            else if (Accept("+"))
                v += Primary();
            else if (IsPunct("-")) {
                Next();
                v -= Primary();
            } else
                return v;
        }
    }

    // style -> ['NOT'] primary (('|') ['NOT'] primary)*: bits to set and bits to clear
    std::uint32_t Style(std::uint32_t defaults)
    {
        std::uint32_t set = 0, clear = 0;
        do {
            bool negate = false;
            if (IsWord("NOT")) {
                Next();
                negate = true;
            }
            auto v = static_cast<std::uint32_t>(Primary());
            (negate ? clear : set) |= v;
        } while (Accept("|"));
        return (defaults | set) & ~clear;
    }

    // A resource name: a number, an id expression, or a bare name.
    void Name(Resource* r)
    {
        const Token& t = Peek();
        if (t.type == TokenType::Identifier && !BuiltinSymbols().count(t.text)) {
            for (char c : Next().text)
                r->name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return;
        }
        if (t.type == TokenType::String) {
            for (char c : Next().text)
                r->name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return;
        }
        long v = Expression();
        if (v <= 0 || v > 0xFFFF)
            Error("resource number out of range");
        r->id = static_cast<std::uint16_t>(v);
    }

    void SkipMemoryOptions()
    {
        static const char* options[] = {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD", "LOADONCALL"};
        for (bool again = true; again;) {
            again = false;
            for (const char* o : options)
                if (IsWord(o)) {
                    Next();
                    again = true;
                }
        }
    }

    // The statements that may follow a resource's type, before its body. The program has
    // one language, so LANGUAGE, like the memory options, changes nothing.
    void ResourceOptions()
    {
        for (;;) {
            SkipMemoryOptions();
            if (IsWord("LANGUAGE")) {
                Next();
                Expression();
                Expect(",");
                Expression();
            } else if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
                Next();
                Expression();
            } else {
                return;
            }
        }
    }

    void Statement()
    {
        if (IsWord("LANGUAGE")) {
            Next();
            Expression();
            Expect(",");
            Expression();
            return;
        }
        if (IsWord("STRINGTABLE")) {
            Next();
            StringTable();
            return;
        }
        Resource r;
        Name(&r);
        const Token& type = Peek();
        // A type by number (24, or a symbol such as RT_MANIFEST) holds raw data.
        if (type.type == TokenType::Number || (type.type == TokenType::Identifier && BuiltinSymbols().count(type.text) &&
                                              type.text.compare(0, 3, "RT_") == 0)) {
            long id = Expression();
            if (id <= 0 || id > 0xFFFF)
                Error("resource type number out of range");
            r.typeId = static_cast<std::uint16_t>(id);
            ResourceOptions();
            RawData(r);
            return;
        }
        if (type.type != TokenType::Identifier)
            Error("expected a resource type");
        std::string kind = Next().text;
        ResourceOptions();
        if (kind == "ICON" || kind == "CURSOR")
            IconOrCursor(r, kind == "CURSOR");
        else if (kind == "MENU")
            Menu(r);
        else if (kind == "ACCELERATORS")
            Accelerators(r);
        else if (kind == "DIALOG" || kind == "DIALOGEX")
            Dialog(r, kind == "DIALOGEX");
        else if (kind == "VERSIONINFO")
            VersionInfo(r);
        else if (kind == "BITMAP")
            Bitmap(r);
        else if (kind == "RCDATA" || kind == "HTML" || kind == "MANIFEST") {
            r.typeId = kind == "RCDATA" ? 10 : kind == "HTML" ? 23 : 24;
            RawData(r);
        } else if (kind == "MENUEX" || kind == "TOOLBAR" || kind == "MESSAGETABLE" ||
                   kind == "FONT" || kind == "ANICURSOR" || kind == "ANIICON") {
            Error("resource type " + kind + " is not supported");
        } else {
            // A type of the script's own naming (TEXTINCLUDE, DESIGNINFO, AFX_DIALOG_LAYOUT...).
            for (char c : kind)
                r.typeName += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            RawData(r);
        }
    }

    // stringtable -> STRINGTABLE options BEGIN (id [','] string+)* END
    void StringTable()
    {
        ResourceOptions();
        ExpectBegin();
        while (!AcceptEnd()) {
            if (Peek().type == TokenType::End)
                Error("END expected to close the STRINGTABLE");
            long id = Expression();
            if (id < 0 || id > 0xFFFF)
                Error("string id out of range");
            Accept(",");
            std::string text = ExpectString();
            while (Peek().type == TokenType::String)  // adjacent strings join
                text += Next().text;
            if (!strings_.emplace(static_cast<std::uint16_t>(id), text).second)
                Error("string " + std::to_string(id) + " is defined twice");
        }
    }

    // The strings, as the RT_STRING resources hold them: blocks of 16 numbered id / 16 + 1,
    // each string its length and its UTF-16 characters, absent ones of length 0.
    void StringBlocks()
    {
        std::map<unsigned, std::vector<const std::string*>> blocks;
        for (const auto& [id, text] : strings_) {
            auto& block = blocks[id / 16u + 1u];
            block.resize(16, nullptr);
            block[id % 16u] = &text;
        }
        for (const auto& [number, block] : blocks) {
            Resource r;
            r.typeId = 6;  // RT_STRING
            r.id = static_cast<std::uint16_t>(number);
            Writer w;
            for (const std::string* text : block) {
                Writer chars;
                if (text)
                    chars.Chars(*text);
                w.Word(static_cast<unsigned>(chars.bytes.size() / 2));
                w.bytes.insert(w.bytes.end(), chars.bytes.begin(), chars.bytes.end());
            }
            r.data = w.bytes;
            resources_.push_back(r);
        }
    }

    // raw -> string (a file name) | BEGIN (number | string) ([','] (number | string))* END
    // Numbers are WORDs, or DWORDs with an L suffix; strings are their bytes (L"..." UTF-16),
    // without a terminator unless written in.
    void RawData(Resource r)
    {
        if (Peek().type == TokenType::String) {
            std::string file = Next().text;
            std::string data;
            if (!ReadFile(FindFile(folder_, file), &data))
                Error("cannot open file '" + file + "'");
            r.data.assign(data.begin(), data.end());
            resources_.push_back(r);
            return;
        }
        ExpectBegin();
        Writer w;
        while (!AcceptEnd()) {
            if (Peek().type == TokenType::End)
                Error("END expected to close the data");
            if (Peek().type == TokenType::String) {
                const Token& t = Next();
                if (t.wide)
                    w.Chars(t.text);
                else
                    w.bytes.insert(w.bytes.end(), t.text.begin(), t.text.end());
            } else {
                const bool dword = Peek().type == TokenType::Number && Peek().isLong;
                long v = Expression();
                if (dword)
                    w.Dword(static_cast<std::uint32_t>(v));
                else
                    w.Word(static_cast<unsigned>(v) & 0xFFFF);
            }
            Accept(",");
        }
        r.data = w.bytes;
        resources_.push_back(r);
    }

    // bitmap -> BITMAP file: the .bmp file without its 14-byte file header
    void Bitmap(Resource r)
    {
        std::string file = ExpectString();
        std::string data;
        if (!ReadFile(FindFile(folder_, file), &data))
            Error("cannot open bitmap file '" + file + "'");
        if (data.size() < 14 + 40 || data[0] != 'B' || data[1] != 'M')
            Error("'" + file + "' is not a bitmap file");
        r.typeId = 2;  // RT_BITMAP
        r.data.assign(data.begin() + 14, data.end());
        resources_.push_back(r);
    }

    // versioninfo -> VERSIONINFO fixed* BEGIN block* END, where fixed is FILEVERSION a,b,c,d,
    // PRODUCTVERSION a,b,c,d or FILEFLAGSMASK, FILEFLAGS, FILEOS, FILETYPE, FILESUBTYPE n;
    // block -> BLOCK string BEGIN (block | VALUE string (',' (string | number))*)* END.
    // The resource is the VS_VERSIONINFO tree: each node its length, value length, type
    // (1 text, 0 binary), UTF-16 key, then its value and its children, DWORD-aligned.
    void VersionInfo(Resource r)
    {
        r.typeId = 16;  // RT_VERSION
        std::uint32_t fixed[13] = {0xFEEF04BD, 0x00010000};
        auto version = [&](int at) {
            unsigned parts[4] = {};
            for (int i = 0; i < 4; ++i) {
                parts[i] = static_cast<unsigned>(Expression()) & 0xFFFF;
                if (i < 3 && !Accept(","))
                    break;
            }
            fixed[at] = parts[0] << 16 | parts[1];
            fixed[at + 1] = parts[2] << 16 | parts[3];
        };
        static const std::pair<const char*, int> kFields[] = {{"FILEFLAGSMASK", 6}, {"FILEFLAGS", 7}, {"FILEOS", 8},
                                                              {"FILETYPE", 9}, {"FILESUBTYPE", 10}};
        for (;;) {
            if (IsWord("FILEVERSION")) {
                Next();
                version(2);
                continue;
            }
            if (IsWord("PRODUCTVERSION")) {
                Next();
                version(4);
                continue;
            }
            bool field = false;
            for (const auto& [word, at] : kFields)
                if (IsWord(word)) {
                    Next();
                    fixed[at] = static_cast<std::uint32_t>(Expression());
                    field = true;
                }
            if (!field)
                break;
        }
        Writer value;
        for (std::uint32_t v : fixed)
            value.Dword(v);
        ExpectBegin();
        std::vector<std::uint8_t> children = VersionBlocks(0);
        r.data = VersionNode("VS_VERSION_INFO", value.bytes, static_cast<unsigned>(value.bytes.size()), 0, children);
        resources_.push_back(r);
    }

    static std::vector<std::uint8_t> VersionNode(const std::string& key, const std::vector<std::uint8_t>& value,
                                                 unsigned valueLength, unsigned type,
                                                 const std::vector<std::uint8_t>& children)
    {
        Writer w;
        w.Word(0);  // the length, filled in below
        w.Word(valueLength);
        w.Word(type);
        w.Text(key);
        w.Align4();
        w.bytes.insert(w.bytes.end(), value.begin(), value.end());
        if (!children.empty())
            w.Align4();
        w.bytes.insert(w.bytes.end(), children.begin(), children.end());
        w.bytes[0] = static_cast<std::uint8_t>(w.bytes.size() & 0xFF);
        w.bytes[1] = static_cast<std::uint8_t>(w.bytes.size() >> 8);
        return w.bytes;
    }

    std::vector<std::uint8_t> VersionBlocks(int depth)
    {
        if (depth > 8)
            Error("version blocks nest too deep");
        Writer out;
        while (!AcceptEnd()) {
            if (Peek().type == TokenType::End)
                Error("END expected to close the version block");
            out.Align4();
            if (IsWord("BLOCK")) {
                Next();
                std::string key = ExpectString();
                ExpectBegin();
                std::vector<std::uint8_t> children = VersionBlocks(depth + 1);
                auto node = VersionNode(key, {}, 0, 1, children);
                out.bytes.insert(out.bytes.end(), node.begin(), node.end());
            } else if (IsWord("VALUE")) {
                Next();
                std::string key = ExpectString();
                Writer value;
                bool text = false;
                unsigned length = 0;
                while (Accept(",")) {
                    if (Peek().type == TokenType::String) {
                        // A text value's length counts its characters and the terminator.
                        std::string s = Next().text;
                        while (!s.empty() && s.back() == '\0')
                            s.pop_back();
                        value.Text(s);
                        text = true;
                        length = static_cast<unsigned>(value.bytes.size() / 2);
                    } else {
                        const bool dword = Peek().type == TokenType::Number && Peek().isLong;
                        long v = Expression();
                        if (dword)
                            value.Dword(static_cast<std::uint32_t>(v));
                        else
                            value.Word(static_cast<unsigned>(v) & 0xFFFF);
                        length = static_cast<unsigned>(value.bytes.size());
                    }
                }
                auto node = VersionNode(key, value.bytes, length, text ? 1 : 0, {});
                out.bytes.insert(out.bytes.end(), node.begin(), node.end());
            } else {
                Error("expected BLOCK, VALUE or END");
            }
        }
        return out.bytes;
    }

    // icon -> ICON file; cursor -> CURSOR file. Each image of the .ico or .cur file is an
    // RT_ICON or RT_CURSOR resource of its own (a cursor's starts with its hot spot), and
    // the group lists them: an icon's entries as the file has them, a cursor's with the
    // width, the doubled height (image and mask), planes, depth, size and id.
    void IconOrCursor(Resource group, bool cursor)
    {
        const char* what = cursor ? "cursor" : "icon";
        std::string file = ExpectString();
        std::string path = FindFile(folder_, file);
        std::string data;
        if (!ReadFile(path, &data))
            Error(std::string("cannot open ") + what + " file '" + file + "'");
        auto u16 = [&](std::size_t at) {
            if (at + 2 > data.size())
                Error(std::string(what) + " file '" + file + "' is truncated");
            return static_cast<unsigned>(static_cast<unsigned char>(data[at]) | static_cast<unsigned char>(data[at + 1]) << 8);
        };
        auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16); };
        if (u16(0) != 0 || u16(2) != (cursor ? 2u : 1u) || u16(4) == 0 || u16(4) > 64)
            Error("'" + file + "' is not " + (cursor ? "a cursor" : "an icon") + " file");
        unsigned count = u16(4);
        group.typeId = cursor ? 12 : 14;  // RT_GROUP_CURSOR, RT_GROUP_ICON
        Writer dir;
        dir.Word(0);
        dir.Word(cursor ? 2 : 1);
        dir.Word(count);
        for (unsigned i = 0; i < count; ++i) {
            std::size_t e = 6 + 16 * i;
            std::uint32_t size = u32(e + 8), offset = u32(e + 12);
            if (offset > data.size() || size > data.size() - offset || size < 40)
                Error(std::string(what) + " file '" + file + "' has an image outside the file");
            Resource image;
            image.typeId = cursor ? 1 : 3;  // RT_CURSOR, RT_ICON
            image.id = cursor ? ++cursorIds_ : ++iconIds_;
            Writer bits;
            if (cursor) {
                bits.Word(u16(e + 4));
                bits.Word(u16(e + 6));
            }
            bits.bytes.insert(bits.bytes.end(), data.begin() + offset, data.begin() + offset + size);
            image.data = bits.bytes;
            resources_.push_back(image);
            if (cursor) {
                const unsigned width = static_cast<unsigned char>(data[e]), height = static_cast<unsigned char>(data[e + 1]);
                dir.Word(width ? width : 256);
                dir.Word(2 * (height ? height : 256));
                dir.Word(1);
                dir.Word(u16(offset + 14));  // the image's depth
                dir.Dword(static_cast<std::uint32_t>(image.data.size()));
            } else {
                for (int b = 0; b < 4; ++b)
                    dir.Byte(static_cast<unsigned char>(data[e + b]));
                dir.Word(u16(e + 4));
                dir.Word(u16(e + 6));
                dir.Dword(size);
            }
            dir.Word(image.id);
        }
        group.data = dir.bytes;
        resources_.push_back(group);
    }

    void Menu(Resource r)
    {
        r.typeId = 4;  // RT_MENU
        Writer w;
        w.Word(0);
        w.Word(0);
        ExpectBegin();
        MenuItems(w, 0);
        r.data = w.bytes;
        resources_.push_back(r);
    }

    unsigned MenuOptions()
    {
        unsigned flags = 0;
        for (;;) {
            Accept(",");
            if (IsWord("GRAYED"))
                flags |= MF_GRAYED_VALUE;
            else if (IsWord("INACTIVE"))
                flags |= MF_DISABLED_VALUE;
            else if (IsWord("CHECKED"))
                flags |= MF_CHECKED_VALUE;
            else if (IsWord("MENUBARBREAK"))
                flags |= 0x20;
            else if (IsWord("MENUBREAK"))
                flags |= 0x40;
            else if (IsWord("HELP"))
                flags |= 0x4000;
            else
                return flags;
            Next();
        }
    }

    // items -> (POPUP string options items | MENUITEM string ',' id options | MENUITEM SEPARATOR)* END
    void MenuItems(Writer& w, int depth)
    {
        if (depth > 16)
            Error("menus nest too deep");
        struct Item {
            bool popup;
            unsigned flags;
            unsigned id;
            std::string text;
            std::vector<std::uint8_t> children;
        };
        std::vector<Item> items;
        while (!AcceptEnd()) {
            if (Peek().type == TokenType::End)
                Error("END expected to close the menu");
            if (IsWord("POPUP")) {
                Next();
                Item it{true, 0x10, 0, ExpectString(), {}};
                it.flags |= MenuOptions();
                ExpectBegin();
                Writer sub;
                MenuItems(sub, depth + 1);
                it.children = sub.bytes;
                items.push_back(it);
            } else if (IsWord("MENUITEM")) {
                Next();
                if (IsWord("SEPARATOR")) {
                    Next();
                    items.push_back(Item{false, 0, 0, "", {}});
                    continue;
                }
                Item it{false, 0, 0, ExpectString(), {}};
                Expect(",");
                it.id = static_cast<unsigned>(Expression()) & 0xFFFF;
                it.flags |= MenuOptions();
                items.push_back(it);
            } else {
                Error("expected POPUP, MENUITEM or END");
            }
        }
        if (items.empty())
            Error("a menu needs at least one item");
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& it = items[i];
            unsigned flags = it.flags | (i + 1 == items.size() ? 0x80u : 0u);  // MF_END on the last
            w.Word(flags);
            if (!it.popup)
                w.Word(it.id);
            w.Text(it.text);
            w.bytes.insert(w.bytes.end(), it.children.begin(), it.children.end());
        }
    }

    // entry -> event ',' id [',' VIRTKEY | ASCII] [',' ALT] [',' SHIFT] [',' CONTROL] [',' NOINVERT]
    void Accelerators(Resource r)
    {
        r.typeId = 9;  // RT_ACCELERATOR
        ExpectBegin();
        struct Entry {
            unsigned flags, key, id;
        };
        std::vector<Entry> entries;
        while (!AcceptEnd()) {
            if (Peek().type == TokenType::End)
                Error("END expected to close the accelerators");
            Entry e{0, 0, 0};
            bool fromString = false;
            if (Peek().type == TokenType::String) {
                std::string s = Next().text;
                fromString = true;
                if (s.size() == 2 && s[0] == '^') {
                    e.key = static_cast<unsigned>(std::toupper(static_cast<unsigned char>(s[1])) - '@');
                } else if (s.size() == 1) {
                    e.key = static_cast<unsigned char>(s[0]);
                } else {
                    Error("an accelerator string is one character or ^ and a letter");
                }
            } else {
                e.key = static_cast<unsigned>(Expression()) & 0xFFFF;
            }
            Expect(",");
            e.id = static_cast<unsigned>(Expression()) & 0xFFFF;
            while (Accept(",")) {
                const Token& o = Next();
                if (o.type != TokenType::Identifier)
                    Error("expected an accelerator option");
                if (o.text == "VIRTKEY")
                    e.flags |= FVIRTKEY;
                else if (o.text == "ASCII")
                    e.flags &= ~static_cast<unsigned>(FVIRTKEY);
                else if (o.text == "ALT")
                    e.flags |= FALT;
                else if (o.text == "SHIFT")
                    e.flags |= FSHIFT;
                else if (o.text == "CONTROL")
                    e.flags |= FCONTROL;
                else if (o.text == "NOINVERT")
                    e.flags |= FNOINVERT;
                else
                    Error("unknown accelerator option " + o.text);
            }
            if ((e.flags & FVIRTKEY) && fromString)
                e.key = static_cast<unsigned>(std::toupper(static_cast<int>(e.key)));
            if (!(e.flags & FVIRTKEY) && (e.flags & (FSHIFT | FCONTROL)))
                Error("SHIFT and CONTROL need VIRTKEY");
            entries.push_back(e);
        }
        Writer w;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            w.Word(entries[i].flags | (i + 1 == entries.size() ? 0x80u : 0u));
            w.Word(entries[i].key);
            w.Word(entries[i].id);
            w.Word(0);
        }
        r.data = w.bytes;
        resources_.push_back(r);
    }

    struct Control {
        std::uint32_t style = 0;
        std::uint32_t exStyle = 0;
        std::uint32_t helpId = 0;
        long x = 0, y = 0, cx = 0, cy = 0;
        long id = 0;
        std::uint16_t classAtom = 0;  // 0x80 Button ... 0x85 ComboBox, or 0 with className
        std::string className;
        bool textIsId = false;
        long textId = 0;
        std::string text;
    };

    void Coordinates(Control* c, bool size = true)
    {
        c->x = Expression();
        Expect(",");
        c->y = Expression();
        if (size) {
            Expect(",");
            c->cx = Expression();
            Expect(",");
            c->cy = Expression();
        }
    }

    // The trailing [',' style [',' exstyle [',' helpid]]] of a control statement.
    void TrailingStyles(Control* c, bool ex)
    {
        if (Accept(",")) {
            c->style = Style(c->style);
            if (Accept(",")) {
                c->exStyle = static_cast<std::uint32_t>(Expression());
                if (ex && Accept(","))
                    c->helpId = static_cast<std::uint32_t>(Expression());
            }
        }
    }

    Control ControlStatement(bool ex)
    {
        struct Kind {
            const char* word;
            std::uint16_t atom;
            std::uint32_t style;
            bool hasText;
        };
        static const Kind kinds[] = {
            {"LTEXT", 0x82, 0x0 | WS_GROUP, true},          {"RTEXT", 0x82, 0x2 | WS_GROUP, true},
            {"CTEXT", 0x82, 0x1 | WS_GROUP, true},          {"PUSHBUTTON", 0x80, 0x0 | WS_TABSTOP, true},
            {"DEFPUSHBUTTON", 0x80, 0x1 | WS_TABSTOP, true}, {"CHECKBOX", 0x80, 0x2 | WS_TABSTOP, true},
            {"AUTOCHECKBOX", 0x80, 0x3 | WS_TABSTOP, true}, {"RADIOBUTTON", 0x80, 0x4 | WS_TABSTOP, true},
            {"STATE3", 0x80, 0x5 | WS_TABSTOP, true},       {"AUTO3STATE", 0x80, 0x6 | WS_TABSTOP, true},
            {"GROUPBOX", 0x80, 0x7, true},                  {"AUTORADIOBUTTON", 0x80, 0x9 | WS_TABSTOP, true},
            {"EDITTEXT", 0x81, 0x0 | WS_BORDER | WS_TABSTOP, false},
            {"COMBOBOX", 0x85, 0x1 | WS_TABSTOP, false},    {"LISTBOX", 0x83, 0x1 | WS_BORDER, false},
            {"SCROLLBAR", 0x84, 0x0, false},
        };
        Control c;
        const std::string word = Next().text;
        if (word == "CONTROL") {
            // CONTROL text, id, class, style, x, y, cx, cy [, exstyle [, helpid]]
            ControlText(&c);
            Expect(",");
            c.id = Expression();
            Expect(",");
            if (Peek().type == TokenType::String) {
                c.className = Next().text;
                static const std::pair<const char*, std::uint16_t> atoms[] = {
                    {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82}, {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84},
                    {"COMBOBOX", 0x85}};
                std::string upper;
                for (char ch : c.className)
                    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                for (auto [name, atom] : atoms)
                    if (upper == name) {
                        c.classAtom = atom;
                        c.className.clear();
                    }
            } else {
                c.classAtom = static_cast<std::uint16_t>(Expression());
            }
            Expect(",");
            c.style = Style(WS_CHILD | WS_VISIBLE);
            Expect(",");
            Coordinates(&c);
            if (Accept(",")) {
                c.exStyle = static_cast<std::uint32_t>(Expression());
                if (ex && Accept(","))
                    c.helpId = static_cast<std::uint32_t>(Expression());
            }
            return c;
        }
        if (word == "ICON") {
            // ICON text, id, x, y [, cx, cy, style]
            ControlText(&c);
            Expect(",");
            c.id = Expression();
            Expect(",");
            c.classAtom = 0x82;
            c.style = WS_CHILD | WS_VISIBLE | 0x3;
            Coordinates(&c, false);
            if (Accept(",")) {
                c.cx = Expression();
                Expect(",");
                c.cy = Expression();
                TrailingStyles(&c, ex);
            }
            return c;
        }
        for (const Kind& k : kinds) {
            if (word != k.word)
                continue;
            c.classAtom = k.atom;
            c.style = WS_CHILD | WS_VISIBLE | k.style;
            if (k.hasText) {
                ControlText(&c);
                Expect(",");
            }
            c.id = Expression();
            Expect(",");
            Coordinates(&c);
            TrailingStyles(&c, ex);
            return c;
        }
        Error("unknown control statement " + word);
    }

    void ControlText(Control* c)
    {
        if (Peek().type == TokenType::String) {
            c->text = Next().text;
        } else {
            c->textIsId = true;
            c->textId = Expression();
        }
    }

    static void NameOrOrdinal(Writer& w, bool isOrdinal, unsigned ordinal, const std::string& text)
    {
        if (isOrdinal) {
            w.Word(0xFFFF);
            w.Word(ordinal);
        } else {
            w.Text(text);
        }
    }

    // dialog -> name DIALOG[EX] x, y, cx, cy [, helpid] options BEGIN controls END
    void Dialog(Resource r, bool ex)
    {
        r.typeId = 5;  // RT_DIALOG
        long x = Expression();
        Expect(",");
        long y = Expression();
        Expect(",");
        long cx = Expression();
        Expect(",");
        long cy = Expression();
        std::uint32_t helpId = 0;
        if (ex && Accept(","))
            helpId = static_cast<std::uint32_t>(Expression());
        std::uint32_t style = static_cast<std::uint32_t>(WS_POPUP | WS_BORDER | WS_SYSMENU);
        std::uint32_t exStyle = 0;
        bool styleGiven = false, hasCaption = false, hasFont = false;
        std::string caption, fontFace, menuName, className;
        long fontSize = 0, fontWeight = 0, fontItalic = 0, fontCharset = 1;
        long menuId = 0;
        bool menuIsId = false, classIsId = false;
        long classId = 0;
        for (;;) {
            if (IsWord("STYLE")) {
                Next();
                style = Style(0);
                styleGiven = true;
            } else if (IsWord("EXSTYLE")) {
                Next();
                exStyle = static_cast<std::uint32_t>(Expression());
            } else if (IsWord("CAPTION")) {
                Next();
                caption = ExpectString();
                hasCaption = true;
            } else if (IsWord("FONT")) {
                Next();
                fontSize = Expression();
                Expect(",");
                fontFace = ExpectString();
                hasFont = true;
                if (Accept(",")) {
                    fontWeight = Expression();
                    if (Accept(",")) {
                        fontItalic = Expression();
                        if (Accept(","))
                            fontCharset = Expression();
                    }
                }
            } else if (IsWord("MENU")) {
                Next();
                if (Peek().type == TokenType::Number) {
                    menuIsId = true;
                    menuId = Next().value;
                } else {
                    menuName = Next().text;
                }
            } else if (IsWord("CLASS")) {
                Next();
                if (Peek().type == TokenType::String) {
                    className = Next().text;
                } else {
                    classIsId = true;
                    classId = Expression();
                }
            } else if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
                Next();
                Expression();
            } else if (IsWord("LANGUAGE")) {
                Next();
                Expression();
                Expect(",");
                Expression();
            } else {
                break;
            }
        }
        if (hasCaption)
            style |= WS_CAPTION;
        if (hasFont)
            style |= 0x40;  // DS_SETFONT
        (void)styleGiven;
        ExpectBegin();
        std::vector<Control> controls;
        while (!AcceptEnd()) {
            if (Peek().type != TokenType::Identifier)
                Error("expected a control statement or END");
            controls.push_back(ControlStatement(ex));
            if (controls.size() > 0xFFFF)
                Error("too many controls");
        }

        Writer w;
        if (ex) {
            w.Word(1);
            w.Word(0xFFFF);
            w.Dword(helpId);
            w.Dword(exStyle);
            w.Dword(style);
        } else {
            w.Dword(style);
            w.Dword(exStyle);
        }
        w.Word(static_cast<unsigned>(controls.size()));
        w.Word(static_cast<unsigned>(x));
        w.Word(static_cast<unsigned>(y));
        w.Word(static_cast<unsigned>(cx));
        w.Word(static_cast<unsigned>(cy));
        if (menuIsId || !menuName.empty())
            NameOrOrdinal(w, menuIsId, static_cast<unsigned>(menuId), menuName);
        else
            w.Word(0);
        if (classIsId || !className.empty())
            NameOrOrdinal(w, classIsId, static_cast<unsigned>(classId), className);
        else
            w.Word(0);
        w.Text(caption);
        if (hasFont) {
            w.Word(static_cast<unsigned>(fontSize));
            if (ex) {
                w.Word(static_cast<unsigned>(fontWeight));
                w.Byte(static_cast<unsigned>(fontItalic));
                w.Byte(static_cast<unsigned>(fontCharset));
            }
            w.Text(fontFace);
        }
        for (const Control& c : controls) {
            w.Align4();
            if (ex) {
                w.Dword(c.helpId);
                w.Dword(c.exStyle);
                w.Dword(c.style);
            } else {
                w.Dword(c.style);
                w.Dword(c.exStyle);
            }
            w.Word(static_cast<unsigned>(c.x));
            w.Word(static_cast<unsigned>(c.y));
            w.Word(static_cast<unsigned>(c.cx));
            w.Word(static_cast<unsigned>(c.cy));
            if (ex)
                w.Dword(static_cast<std::uint32_t>(c.id));
            else
                w.Word(static_cast<unsigned>(c.id));
            NameOrOrdinal(w, c.classAtom != 0, c.classAtom, c.className);
            NameOrOrdinal(w, c.textIsId, static_cast<unsigned>(c.textId), c.text);
            w.Word(0);  // no creation data
        }
        r.data = w.bytes;
        resources_.push_back(r);
    }

    static constexpr unsigned MF_GRAYED_VALUE = 0x01;
    static constexpr unsigned MF_DISABLED_VALUE = 0x02;
    static constexpr unsigned MF_CHECKED_VALUE = 0x08;

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::string folder_;
    std::vector<Resource> resources_;
    std::uint16_t iconIds_ = 0;
    std::uint16_t cursorIds_ = 0;
    std::map<std::uint16_t, std::string> strings_;  // of every STRINGTABLE
};

}  // namespace

CompileResult CompileText(const std::string& text, const std::string& fileName, const std::string& folder)
{
    CompileResult result;
    try {
        Parser parser(Preprocess(text, fileName, folder), folder);
        result.resources = parser.Run();
    } catch (const CompileError& e) {
        result.resources.clear();
        result.error = e.message;
    }
    return result;
}

CompileResult CompileFile(const std::string& path)
{
    std::string text;
    if (!ReadFile(path, &text)) {
        CompileResult r;
        r.error = path + ": error: cannot read the resource script";
        return r;
    }
    return CompileText(text, path, FolderOf(path));
}

std::string GenerateSource(const std::vector<Resource>& resources)
{
    std::ostringstream out;
    out << "// Generated by the resource compiler from the program's resource script. Do not edit.\n";
    out << "#include \"win32/resource_table.h\"\n\nnamespace {\n\n";
    for (std::size_t i = 0; i < resources.size(); ++i) {
        out << "alignas(4) const unsigned char resource" << i << "[] = {";
        const auto& d = resources[i].data;
        for (std::size_t k = 0; k < d.size(); ++k) {
            if (k % 16 == 0)
                out << "\n   ";
            out << ' ' << static_cast<unsigned>(d[k]) << ',';
        }
        if (d.empty())
            out << "0";
        out << "\n};\n";
    }
    out << "\nconst platform::win32::ResourceEntry entries[] = {\n";
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        auto quoted = [](const std::string& s) {
            if (s.empty())
                return std::string("nullptr");
            std::string q = "\"";
            for (char c : s) {
                if (c == '"' || c == '\\')
                    q += '\\';
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                    char octal[8];
                    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
                    q += octal;
                    continue;
                }
                q += c;
            }
            return q + "\"";
        };
        out << "    {" << r.typeId << ", " << quoted(r.typeName) << ", " << r.id << ", " << quoted(r.name) << ", resource"
            << i << ", " << r.data.size() << "},\n";
    }
    if (resources.empty())
        out << "    {0, nullptr, 0, nullptr, nullptr, 0},\n";
    out << "};\n\n}  // namespace\n\n";
    out << "extern const platform::win32::ResourceTable afterimage_program_resources;\n";
    out << "const platform::win32::ResourceTable afterimage_program_resources{entries, " << resources.size() << "};\n";
    return out.str();
}

}  // namespace platform::rc
