/*
 * Turns C++Script text into an ast::Program by recursive descent on top of CFamilyParser.
 * program() reads directives, functions and global variables until it meets the brace of the main
 * block, then parses that block. Statements arrive through the virtual statement(), which handles
 * this dialect's own forms and hands if, switch, while, delete and expressions to inherited rules.
 * Declarations of every kind pass through declarators() and reuses(), which consult the name table
 * m_declared points at. function() swaps that table for its own while a body is parsed and must
 * put it back on every exit.
 */
#include "engine/frontends/cpp/CppParser.h"

#include "engine/frontends/common/LiteralNodes.h"
#include "engine/frontends/common/ParseEntries.h"
#include "engine/frontends/cpp/CFamilyParser.h"
#include "engine/vm/Value.h"

#include <unordered_map>

namespace kestrelon::engine::cpp {

namespace {

using namespace kestrelon::engine::ast;

// The C++Script spellings of the standard types.
std::string canonicalTypeName(const std::string& name)
{
    // Compares by name key, so `Long` matches as `long` does. A name that is not in the list goes
    // back with its spelling untouched, for the compiler to look up.
    std::string key = nameKey(name);
    if (key == "int" || key == "long" || key == "void")
        return "Integer";
    if (key == "bool")
        return "Boolean";
    if (key == "float")
        return "Real";
    return name;
}

// One parser object serves one source text: the tables of declared names build up while it runs
// and are not cleared.
class CppParser final : public CFamilyParser {
public:
    explicit CppParser(std::u32string_view source) : CFamilyParser(source, Dialect::CppScript) { }

    std::unique_ptr<Program> program();

private:
    // Names declared so far in the current function (or the globals): name key -> type key, empty
    // for arrays (never reused).
    using Declared = std::unordered_map<std::string, std::string>;

    void topLevelItem(Program& prog);
    void synchronizeTopLevel();
    void defineDirective(Program& prog);
    void includeDirective(Program& prog);
    TypeRef typeName();
    std::unique_ptr<Routine> function(TypeRef resultType, bool isVoid, std::string name);
    std::vector<Param> parameters();
    // One declared name with its own type, since in `int a, b[3]` only b is an array. `init` is
    // null when there is no initialiser.
    struct Declarator {
        VarName name;
        TypeRef type;
        ExprPtr init;
    };
    std::vector<Declarator> declarators(const TypeRef& type);
    bool reuses(const Declarator& d);
    void localDeclaration(std::vector<StmtPtr>& out);

    // Appends to a list instead of returning one node, because a declaration can yield several
    // statements or none.
    void statement(std::vector<StmtPtr>& out) override;
    void simpleStatement(std::vector<StmtPtr>& out);
    StmtPtr doStatement();
    StmtPtr forStatement();
    void forItems(std::vector<StmtPtr>& out, Tok terminator);
    StmtPtr tryStatement();

    // Holds the names of global variables and those declared in the main block, so both follow the
    // same reuse rule.
    Declared m_globals;
    // The table reuses() reads and fills. It does not own it: it points at m_globals, or at the
    // local table of the function being parsed.
    Declared* m_declared = &m_globals;
};

// program -> [ "#include" string { "," string } ] { top-decl } main-block
//   main-block -> block   (text after it is ignored)
std::unique_ptr<Program> CppParser::program()
{
    auto prog = std::make_unique<Program>();
    prog->main.pos = current().pos;
    prog->typeChecking = TypeChecking::Full;
    while (!at(Tok::LBrace)) {
        // Gives up with the declarations read so far; main.body is left unset in that case.
        if (tooManyErrors())
            return prog;
        // Raised outside the try below, so a text without a main block ends the parse here instead
        // of entering recovery.
        if (at(Tok::End))
            error("{ expected");
        SourcePos before = current().pos;
        try {
            topLevelItem(*prog);
        } catch (const SyntaxError&) {
            // Nothing is left to skip to at the end of the text or at a bad token, and
            // synchronizeTopLevel() stops at both, so the error goes to the caller.
            if (at(Tok::End) || at(Tok::Error))
                throw;
            synchronizeTopLevel();
            // Guarantees progress: if recovery did not move, one token is dropped so that the loop
            // cannot repeat the same error for ever. A brace is kept, because it ends the loop as
            // the start of the main block.
            if (samePos(before, current().pos) && !at(Tok::LBrace))
                take();
        }
    }
    // Declarations in the main block go into the same table as the top-level ones. After a global
    // `int i;`, an `int i = 2;` in the main block therefore becomes an assignment.
    m_declared = &m_globals;
    prog->main.body = block(&prog->main.endPos);
    return prog;
}

// After an error between declarations: skip to the next ';' outside braces, or past a
// brace-enclosed body that began while skipping (a function's), or stop before a directive.
void CppParser::synchronizeTopLevel()
{
    // Counts the braces opened while skipping. After an error at the `)` of `int f(int) { x = 1;
    // }`, the `{` raises it to 1, the inner `;` is passed over because depth is not 0, and the `}`
    // brings it back to 0 and ends the skip.
    int depth = 0;
    int skipped = 0;
    while (!at(Tok::End) && !at(Tok::Error)) {
        // A directive that is itself the point of the error has skipped == 0 and is passed over;
        // stopping at it would bring the same error again.
        if (depth == 0 && skipped > 0 && at(Tok::Directive))
            return;
        if (depth == 0 && at(Tok::Semicolon)) {
            take();
            return;
        }
        if (at(Tok::LBrace)) {
            if (depth == 0 && skipped == 0)
                return; // perhaps the main block
            ++depth;
        } else if (at(Tok::RBrace)) {
            // A stray `}` takes depth to -1, which also ends the skip, with the brace consumed.
            if (--depth <= 0) {
                take();
                return;
            }
        }
        take();
        ++skipped;
    }
}

// top-decl -> "#define" ident [ "=" ] expr [ ";" ] | "#include" string { "," string }
//           | type-name ident "(" [ param { "," param } ] ")" block
//           | var-decl ";"
void CppParser::topLevelItem(Program& prog)
{
    // The directive token is still current when a handler is called; each handler takes it itself.
    if (at(Tok::Directive)) {
        const std::string& word = current().text;
        if (word == "define")
            defineDirective(prog);
        else if (word == "include")
            includeDirective(prog);
        else
            error("DEFINE expected");
        return;
    }
    // A token that could begin a statement or an expression is reported as a missing name; with
    // any other token, the main block is what is missing.
    if (!at(Tok::Identifier))
        error(startsStatement(current().kind) || startsExpression(current().kind) ? "Identifier expected" : "{ expected");
    // A declaration needs two names in a row. The first is taken before the error is raised, so
    // that the parser stands on the token that does not fit: the `=` in `x = 1;`.
    if (lookahead().kind != Tok::Identifier) {
        take();
        error("Identifier expected");
    }
    // Must be read before typeName(), which turns `void` into Integer and so loses the difference
    // between a procedure and a function.
    bool isVoid = nameKey(current().text) == "void";
    TypeRef type = typeName();
    // The type is consumed by now, so the current token is the declared name, and a parenthesis
    // after it marks a function.
    if (lookahead().kind == Tok::LParen) {
        std::string name = identifier();
        Decl decl;
        decl.kind = Decl::Kind::Routine;
        decl.routine = function(std::move(type), isVoid, std::move(name));
        prog.main.decls.push_back(std::move(decl));
        return;
    }
    // The whole list and its semicolon are read before anything is added to the program, so a
    // syntax error in it leaves no half of the declaration behind.
    std::vector<Declarator> list = declarators(type);
    expect(Tok::Semicolon);
    for (Declarator& d : list) {
        reuses(d); // records the name; a second global of the same name is the compiler's error
        Decl decl;
        decl.kind = Decl::Kind::Var;
        // Each name gets a VarDecl of its own, because dimensions and initialiser differ from one
        // declarator to the next.
        decl.variable = std::make_unique<VarDecl>();
        decl.variable->pos = d.name.pos;
        decl.variable->names.push_back(std::move(d.name));
        decl.variable->type = std::move(d.type);
        decl.variable->init = std::move(d.init);
        prog.main.decls.push_back(std::move(decl));
    }
}

// define -> "#define" ident [ "=" ] expr [ ";" ]   (`=` and `;` are accepted as an extension)
void CppParser::defineDirective(Program& prog)
{
    take();
    Decl decl;
    decl.kind = Decl::Kind::Const;
    decl.constant = std::make_unique<ConstDecl>();
    decl.constant->pos = current().pos;
    decl.constant->name = identifier();
    accept(Tok::Assign);
    decl.constant->value = expression();
    accept(Tok::Semicolon);
    prog.main.decls.push_back(std::move(decl));
}

// include -> "#include" string { "," string }
void CppParser::includeDirective(Program& prog)
{
    SourcePos pos = take().pos;
    // Several directives add to one list; the position stays that of the first.
    if (prog.uses.empty())
        prog.usesPos = pos;
    do {
        if (!at(Tok::String))
            error("string expected");
        prog.uses.push_back(take().text);
    } while (accept(Tok::Comma));
    accept(Tok::Semicolon);
}

// type-name -> ident
TypeRef CppParser::typeName()
{
    TypeRef type;
    type.pos = current().pos;
    type.name = canonicalTypeName(identifier());
    return type;
}

// function -> type-name ident "(" [ param { "," param } ] ")" block   (`void`: a procedure)
std::unique_ptr<Routine> CppParser::function(TypeRef resultType, bool isVoid, std::string name)
{
    auto routine = std::make_unique<Routine>();
    // A routine is positioned at its result type, not at its name. The position is copied before
    // resultType may be moved from.
    routine->pos = resultType.pos;
    routine->name = std::move(name);
    routine->isFunction = !isVoid;
    if (routine->isFunction)
        routine->resultType = std::move(resultType);
    routine->params = parameters();
    // Parameters count as declared names. In `void f(long n) { int n = 2; }` both types are
    // Integer, so the second n is the parameter and the line becomes the assignment n = 2.
    Declared locals;
    for (const Param& p : routine->params)
        locals.emplace(nameKey(p.name), nameKey(p.type.name));
    Declared* outer = m_declared;
    m_declared = &locals;
    // `locals` dies with this call, while program() catches syntax errors and parses on. Without
    // the restore, m_declared would point at a destroyed table.
    try {
        routine->body = block(&routine->endPos);
    } catch (...) {
        m_declared = outer;
        throw;
    }
    m_declared = outer;
    return routine;
}

// params -> "(" [ param { "," param } ] ")";  param -> type-name [ "&" ] ident [ "=" expr ]
std::vector<Param> CppParser::parameters()
{
    std::vector<Param> params;
    expect(Tok::LParen);
    if (accept(Tok::RParen))
        return params;
    do {
        Param p;
        p.pos = current().pos;
        p.type = typeName();
        if (accept(Tok::Amp))
            p.mode = ParamMode::Var;
        p.name = identifier();
        if (accept(Tok::Assign))
            p.defaultValue = expression();
        params.push_back(std::move(p));
    } while (accept(Tok::Comma));
    expect(Tok::RParen);
    return params;
}

// var-decl -> type-name declarator { "," declarator }
// declarator -> ident { "[" [ expr { "," expr } ] "]" } [ "=" expr ]   (a[3][4] is a[3, 4])
std::vector<CppParser::Declarator> CppParser::declarators(const TypeRef& type)
{
    std::vector<Declarator> list;
    do {
        Declarator d;
        d.name.pos = current().pos;
        d.name.name = identifier();
        d.type.name = type.name; // the base type has no dimensions
        d.type.pos = type.pos;
        // `[3][4]` runs this loop twice and `[3, 4]` runs the inner one twice; both leave two
        // dimensions. Empty brackets make the name an array but add no dimension.
        while (at(Tok::LBracket)) {
            take();
            d.type.isArray = true;
            if (at(Tok::RBracket)) {
                take();
                continue;
            }
            do {
                ArrayDimension dim;
                dim.high = expression();
                d.type.dimensions.push_back(std::move(dim));
            } while (accept(Tok::Comma));
            expect(Tok::RBracket);
        }
        if (accept(Tok::Assign))
            d.init = expression();
        list.push_back(std::move(d));
    } while (accept(Tok::Comma));
    return list;
}

// True when the name was declared before in this function with the same scalar type; records the
// name otherwise.
bool CppParser::reuses(const Declarator& d)
{
    std::string key = nameKey(d.name.name);
    // Arrays get an empty type key, which the last line refuses, so an array declaration is never
    // folded into an earlier one.
    std::string typeKey = d.type.isArray ? std::string() : nameKey(d.type.name);
    auto it = m_declared->find(key);
    if (it == m_declared->end()) {
        m_declared->emplace(key, typeKey);
        return false;
    }
    // Types are compared after canonicalTypeName(), so `int i` followed by `long i` is a reuse.
    // With `float i` it is not: the table keeps the first type and the caller emits a second
    // declaration.
    return !typeKey.empty() && it->second == typeKey;
}

// local-decl -> var-decl   (locals of the enclosing function; globals in the main block)
void CppParser::localDeclaration(std::vector<StmtPtr>& out)
{
    TypeRef type = typeName();
    for (Declarator& d : declarators(type)) {
        SourcePos pos = d.name.pos;
        // After `int i = 1, j;`, the line `int i = 5, j;` yields only the assignment i = 5. The
        // repeated j yields nothing, so it keeps the value it had.
        if (reuses(d)) {
            if (!d.init)
                continue;
            auto assign = std::make_unique<AssignStmt>(pos);
            auto target = std::make_unique<NameExpr>(pos);
            target->name = d.name.name;
            assign->target = std::move(target);
            assign->value = std::move(d.init);
            out.push_back(std::move(assign));
            continue;
        }
        auto decl = std::make_unique<DeclStmt>(pos);
        decl->decl.pos = pos;
        decl->decl.names.push_back(std::move(d.name));
        decl->decl.type = std::move(d.type);
        decl->decl.init = std::move(d.init);
        out.push_back(std::move(decl));
    }
}

// stmt -> simple ";" | block | if | switch | while | do | for | try | ";"
void CppParser::statement(std::vector<StmtPtr>& out)
{
    // Lives until the statement is fully parsed, so the guards of nested statements add up.
    DepthGuard guard(*this);
    switch (current().kind) {
    case Tok::LBrace: out.push_back(block()); return;
    case Tok::KwIf: out.push_back(ifStatement()); return;
    case Tok::KwSwitch: out.push_back(switchStatement()); return;
    case Tok::KwWhile: out.push_back(whileStatement()); return;
    case Tok::KwDo: out.push_back(doStatement()); return;
    case Tok::KwFor: out.push_back(forStatement()); return;
    case Tok::KwTry: out.push_back(tryStatement()); return;
    // Takes its own semicolon, since the cases that return here bypass the expect() at the end.
    case Tok::Semicolon: out.push_back(std::make_unique<EmptyStmt>(take().pos)); return;
    default: break;
    }
    simpleStatement(out);
    expect(Tok::Semicolon);
}

// simple -> var-decl | designator assign-op expr | designator [ "++" | "--" ]
//         | "return" [ expr ] | "break" | "continue" | "exit" | "delete" designator
void CppParser::simpleStatement(std::vector<StmtPtr>& out)
{
    SourcePos pos = current().pos;
    switch (current().kind) {
    case Tok::KwReturn: {
        take();
        auto s = std::make_unique<ReturnStmt>(pos);
        // Only a semicolon means there is no value; any other token is parsed as an expression.
        if (!at(Tok::Semicolon))
            s->value = expression();
        out.push_back(std::move(s));
        return;
    }
    case Tok::KwBreak:
        take();
        out.push_back(std::make_unique<BreakStmt>(pos));
        return;
    case Tok::KwContinue:
        take();
        out.push_back(std::make_unique<ContinueStmt>(pos));
        return;
    case Tok::KwExit:
        take();
        out.push_back(std::make_unique<ExitStmt>(pos));
        return;
    case Tok::KwDelete: out.push_back(deleteStatement()); return;
    case Tok::Identifier:
        // Two names in a row can only be a type and a variable; a single name starts an assignment
        // or a call.
        if (lookahead().kind == Tok::Identifier) {
            localDeclaration(out);
            return;
        }
        out.push_back(assignmentOrCall(designator(), pos));
        return;
    default: error("Statement expected");
    }
}

// do -> "do" stmt [ ";" ] "while" "(" expr ")" ";"
StmtPtr CppParser::doStatement()
{
    auto s = std::make_unique<RepeatStmt>(take().pos);
    // Marks the condition as the one for going on, as opposed to an `until` condition that ends
    // the loop.
    s->loopWhile = true;
    s->body = singleStatement();
    // Allows a stray semicolon after a block body, as in `do { } ; while (x);`.
    accept(Tok::Semicolon);
    expect(Tok::KwWhile);
    s->condition = parenthesised();
    expect(Tok::Semicolon);
    return s;
}

// for -> "for" "(" [ for-item { "," for-item } ] ";" expr ";" [ for-item { "," for-item } ] ")" stmt
//   The condition is required; `continue` runs the step.
StmtPtr CppParser::forStatement()
{
    auto s = std::make_unique<CForStmt>(take().pos);
    expect(Tok::LParen);
    // A variable declared here goes through localDeclaration(), so it belongs to the enclosing
    // function and outlives the loop.
    forItems(s->init, Tok::Semicolon);
    expect(Tok::Semicolon);
    s->condition = expression();
    expect(Tok::Semicolon);
    forItems(s->step, Tok::RParen);
    expect(Tok::RParen);
    s->body = singleStatement();
    return s;
}

// for-item -> var-decl | designator assign-op expr | designator [ "++" | "--" ]
void CppParser::forItems(std::vector<StmtPtr>& out, Tok terminator)
{
    // The terminator tells an empty list from a missing item: `;` for the initial part, `)` for
    // the step.
    if (at(terminator))
        return;
    do {
        SourcePos pos = current().pos;
        // After `int i = 0,` the next name is one more int declarator. `int i = 0, int j = 1` is
        // therefore an error, since `int` would be read as a variable name.
        if (at(Tok::Identifier) && lookahead().kind == Tok::Identifier)
            localDeclaration(out); // takes the commas of its own declarators
        else if (at(Tok::Identifier))
            out.push_back(assignmentOrCall(designator(), pos));
        else
            error("Statement expected");
    } while (accept(Tok::Comma));
}

// try -> "try" block ( "except" | "finally" | "catch" [ "(" ... ")" ] ) block
StmtPtr CppParser::tryStatement()
{
    auto s = std::make_unique<TryStmt>(take().pos);
    s->body = block();
    // Exactly one handler follows the body, so `except` and `finally` cannot be joined in one
    // statement. `catch` is treated as `except`, and this dialect does not ask acceptCatch() for a
    // bound name.
    if (accept(Tok::KwFinally))
        s->tryKind = TryKind::Finally;
    else if (accept(Tok::KwExcept) || acceptCatch())
        s->tryKind = TryKind::Except;
    else
        error("FINALLY or EXCEPT expected");
    s->handler = block();
    return s;
}

} // namespace

// CppParser has internal linkage, so other source files get at it through this function and
// parseExpression().
ParseResult parseProgram(std::u32string_view source)
{
    return common::parseProgramWith<CppParser>(source);
}

// CppParser adds no expression rules of its own; the grammar used here is the inherited one.
ExpressionResult parseExpression(std::u32string_view source)
{
    return common::parseExpressionWith<CppParser>(source);
}

} // namespace kestrelon::engine::cpp
