/*
 * Turns JScript text into an ast::Program whose main body is the whole text, read as one statement
 * list. Variables and functions are hoisted: varStatement() and functionDefinition() put them in
 * side lists, and program() moves these into the declarations once the text is read. m_scope names
 * the function whose variables are being collected, and functionDefinition() switches it around
 * each body. statement() wraps statementBody() to take the optional semicolon, so the single rules
 * leave theirs alone.
 */
#include "engine/frontends/js/JsParser.h"

#include "engine/frontends/common/LiteralNodes.h"
#include "engine/frontends/common/ParseEntries.h"
#include "engine/frontends/cpp/CFamilyParser.h"
#include "engine/vm/Value.h"

#include <unordered_set>

namespace kestrelon::engine::js {

namespace {

using namespace kestrelon::engine::ast;
using cpp::Dialect;
using cpp::SyntaxError;
using cpp::Tok;
using cpp::Token;

// Shares expressions and the common control statements with the C++Script parser through
// CFamilyParser; what is defined here is mostly hoisting and the looser statement endings.
class JsParser final : public cpp::CFamilyParser {
public:
    explicit JsParser(std::u32string_view source) : CFamilyParser(source, Dialect::JScript) { }

    std::unique_ptr<Program> program();

private:
    // Where `var` declarations of the current function (or of the script level) go.
    struct VarScope {
        // Not owned: points at m_globalVars or at the declarations of the routine being parsed.
        std::vector<Decl>* decls = nullptr;
        // Keys of the names already known in this scope, parameters included; used to declare each
        // scalar once.
        std::unordered_set<std::string> names;
    };

    void statement(std::vector<StmtPtr>& out) override;
    void statementBody(std::vector<StmtPtr>& out);
    void varStatement(std::vector<StmtPtr>& out);
    void functionDefinition();
    void importStatement();
    StmtPtr returnStatement();
    StmtPtr doStatement();
    StmtPtr forStatement();
    void forItem(std::vector<StmtPtr>& out);
    StmtPtr tryStatement();
    StmtPtr withStatement();

    // Not owned. program() sets it before the first statement is parsed, and importStatement()
    // relies on that.
    Program* m_program = nullptr;
    std::vector<Decl> m_globalVars;
    // Filled as each definition is completed, so a nested function comes before the one around it:
    // `function a() { function b() {} }` gives b, then a.
    std::vector<Decl> m_routines;
    VarScope m_globals;
    VarScope* m_scope = &m_globals;
};

// program -> { stmt }
std::unique_ptr<Program> JsParser::program()
{
    auto prog = std::make_unique<Program>();
    m_program = prog.get();
    prog->autoDeclare = true;
    prog->typeChecking = TypeChecking::LiteralsOnly;
    prog->main.pos = current().pos;
    // Must be set before any statement is parsed, since varStatement() pushes through this
    // pointer.
    m_globals.decls = &m_globalVars;
    auto body = std::make_unique<BlockStmt>(current().pos);
    while (!at(Tok::End)) {
        if (tooManyErrors())
            break;
        SourcePos before = current().pos;
        try {
            statement(body->statements);
        } catch (const SyntaxError&) {
            // Unlike the C++Script parser, this one ends the loop without rethrowing, so the
            // statements read so far still form a program.
            if (at(Tok::End) || at(Tok::Error))
                break;
            synchronize();
            // If recovery stayed on the same token, it is dropped; otherwise the loop would meet
            // the same error again without end.
            if (samePos(before, current().pos))
                take();
        }
    }
    prog->main.endPos = current().pos;
    prog->main.body = std::move(body);
    // Globals first, so that every function sees every script-level variable.
    for (Decl& d : m_globalVars)
        prog->main.decls.push_back(std::move(d));
    for (Decl& d : m_routines)
        prog->main.decls.push_back(std::move(d));
    return prog;
}

// stmt -> ( block | var | function | import | if | switch | while | do | for | try | with
//         | designator assign-op expr | designator [ "++" | "--" ]
//         | "return" [ expr ] | "break" | "continue" | "delete" designator ) [ ";" ]
void JsParser::statement(std::vector<StmtPtr>& out)
{
    DepthGuard guard(*this);
    statementBody(out);
    // Semicolons are optional after every kind of statement, blocks included, so they are accepted
    // in this one place.
    accept(Tok::Semicolon);
}

void JsParser::statementBody(std::vector<StmtPtr>& out)
{
    SourcePos pos = current().pos;
    switch (current().kind) {
    case Tok::LBrace: out.push_back(block()); return;
    // This case and the next two may add nothing to `out`: a `var` adds one assignment for each
    // initialiser, while functions and imports leave no statement behind.
    case Tok::KwVar: varStatement(out); return;
    case Tok::KwFunction: functionDefinition(); return;
    case Tok::KwImport: importStatement(); return;
    case Tok::KwIf: out.push_back(ifStatement()); return;
    case Tok::KwSwitch: out.push_back(switchStatement()); return;
    case Tok::KwWhile: out.push_back(whileStatement()); return;
    case Tok::KwDo: out.push_back(doStatement()); return;
    case Tok::KwFor: out.push_back(forStatement()); return;
    case Tok::KwTry: out.push_back(tryStatement()); return;
    case Tok::KwWith: out.push_back(withStatement()); return;
    case Tok::KwReturn: out.push_back(returnStatement()); return;
    case Tok::KwBreak:
        take();
        out.push_back(std::make_unique<BreakStmt>(pos));
        return;
    case Tok::KwContinue:
        take();
        out.push_back(std::make_unique<ContinueStmt>(pos));
        return;
    case Tok::KwDelete: out.push_back(deleteStatement()); return;
    case Tok::Identifier: out.push_back(assignmentOrCall(designator(), pos)); return;
    // The semicolon is left for statement() to take. Taking it here as well would make `;;` a
    // single empty statement.
    case Tok::Semicolon: out.push_back(std::make_unique<EmptyStmt>(pos)); return;
    default: error("Statement expected");
    }
}

// var -> "var" vdecl { "," vdecl };  vdecl -> ident [ "[" expr { "," expr } "]" ] [ "=" expr ]
void JsParser::varStatement(std::vector<StmtPtr>& out)
{
    take();
    do {
        VarName name { std::string(), current().pos };
        name.name = identifier();
        TypeRef type;
        type.pos = name.pos;
        // Takes one bracket group with at least one expression; further dimensions follow after
        // commas, as in `a[3, 4]`.
        if (accept(Tok::LBracket)) {
            type.isArray = true;
            do {
                ArrayDimension dim;
                dim.high = expression();
                type.dimensions.push_back(std::move(dim));
            } while (accept(Tok::Comma));
            expect(Tok::RBracket);
        }
        ExprPtr init;
        if (accept(Tok::Assign))
            init = expression();
        // insert() reports whether the key was new, so `known` is true for a repeated `var` and
        // for one that names a parameter.
        bool known = !m_scope->names.insert(nameKey(name.name)).second;
        // `var i = 0; var i = 5;` gives one declaration and two assignments. An array is declared
        // even if its name is known, which carries its dimensions along.
        if (!known || type.isArray) {
            Decl decl;
            decl.kind = Decl::Kind::Var;
            decl.variable = std::make_unique<VarDecl>();
            decl.variable->pos = name.pos;
            decl.variable->names.push_back(name);
            decl.variable->type = std::move(type);
            m_scope->decls->push_back(std::move(decl));
        }
        // The initialiser is not stored in the declaration but runs where it stands, so in a loop
        // it runs each time round. A plain `var a;` emits nothing and does not reset a.
        if (init) {
            auto assign = std::make_unique<AssignStmt>(name.pos);
            auto target = std::make_unique<NameExpr>(name.pos);
            target->name = name.name;
            assign->target = std::move(target);
            assign->value = std::move(init);
            out.push_back(std::move(assign));
        }
    } while (accept(Tok::Comma));
}

// function -> "function" ident "(" [ fparam { "," fparam } ] ")" block;  fparam -> [ "&" ] ident
//   No defaults, no types; every function has a Result (Empty unless set).
void JsParser::functionDefinition()
{
    auto routine = std::make_unique<Routine>();
    routine->pos = take().pos;
    routine->isFunction = true;
    routine->name = identifier();
    VarScope locals;
    // The routine lives on the heap, so this pointer holds for the whole body; ownership moves on
    // only after the outer scope is back.
    locals.decls = &routine->decls;
    expect(Tok::LParen);
    if (!at(Tok::RParen)) {
        do {
            Param p;
            p.pos = current().pos;
            if (accept(Tok::Amp))
                p.mode = ParamMode::Var;
            p.name = identifier();
            // Only the position is set; the type name stays empty because parameters are untyped.
            p.type.pos = p.pos;
            // Makes a `var` with a parameter's name refer to the parameter instead of declaring a
            // local beside it.
            locals.names.insert(nameKey(p.name));
            routine->params.push_back(std::move(p));
        } while (accept(Tok::Comma));
    }
    expect(Tok::RParen);
    VarScope* outer = m_scope;
    m_scope = &locals;
    // program() goes on parsing after a syntax error, so m_scope must not be left pointing at
    // `locals`, which ends with this call.
    try {
        routine->body = block(&routine->endPos);
    } catch (...) {
        m_scope = outer;
        throw;
    }
    m_scope = outer;
    Decl decl;
    decl.kind = Decl::Kind::Routine;
    decl.routine = std::move(routine);
    m_routines.push_back(std::move(decl));
}

// import -> "import" string { "," string }
void JsParser::importStatement()
{
    SourcePos pos = take().pos;
    // An import may stand anywhere, even inside a function; all names go to one program-wide list,
    // with the position of the first.
    if (m_program->uses.empty())
        m_program->usesPos = pos;
    do {
        if (!at(Tok::String))
            error("string expected");
        m_program->uses.push_back(take().text);
    } while (accept(Tok::Comma));
}

// return -> "return" [ expr ]
StmtPtr JsParser::returnStatement()
{
    auto s = std::make_unique<ReturnStmt>(take().pos);
    // With no semicolon required, the kind of the next token decides. Line breaks are not looked
    // at, so a `return` followed by a name on the next line takes that name as its value.
    if (startsExpression(current().kind))
        s->value = expression();
    return s;
}

// do -> "do" stmt [ ";" ] "while" "(" expr ")"   (the statement's own [ ";" ] follows)
StmtPtr JsParser::doStatement()
{
    auto s = std::make_unique<RepeatStmt>(take().pos);
    s->loopWhile = true;
    s->body = singleStatement();
    accept(Tok::Semicolon);
    expect(Tok::KwWhile);
    s->condition = parenthesised();
    return s;
}

// for -> "for" "(" [ for-item ] ";" expr ";" [ for-item ] ")" stmt
//   (comma-separated items are accepted as an extension); the condition is required and
//   `continue` runs the step.
StmtPtr JsParser::forStatement()
{
    auto s = std::make_unique<CForStmt>(take().pos);
    expect(Tok::LParen);
    if (!at(Tok::Semicolon)) {
        do {
            // A `var` item reads its own commas, so `var i = 0, j = 1` is one item, and both names
            // are hoisted out of the loop.
            forItem(s->init);
        } while (accept(Tok::Comma));
    }
    expect(Tok::Semicolon);
    s->condition = expression();
    expect(Tok::Semicolon);
    if (!at(Tok::RParen)) {
        do {
            forItem(s->step);
        } while (accept(Tok::Comma));
    }
    expect(Tok::RParen);
    s->body = singleStatement();
    return s;
}

// for-item -> designator assign-op expr | designator [ "++" | "--" ] | var
void JsParser::forItem(std::vector<StmtPtr>& out)
{
    SourcePos pos = current().pos;
    if (at(Tok::KwVar))
        varStatement(out);
    else if (at(Tok::Identifier))
        out.push_back(assignmentOrCall(designator(), pos));
    else
        error("Statement expected");
}

// try -> "try" stmt ( "except" | "finally" | "catch" [ "(" ... ")" ] ) stmt
//   `catch (e)` (an extension) assigns ExceptionMessage to e before the handler runs.
StmtPtr JsParser::tryStatement()
{
    auto s = std::make_unique<TryStmt>(take().pos);
    // Any statement will do as the body or the handler; braces are not required here, unlike in
    // C++Script.
    s->body = singleStatement();
    accept(Tok::Semicolon);
    // Stays at its default kind unless acceptCatch() fills in a name; the test after the handler
    // depends on that.
    Token bound;
    if (accept(Tok::KwFinally))
        s->tryKind = TryKind::Finally;
    else if (accept(Tok::KwExcept) || acceptCatch(&bound))
        s->tryKind = TryKind::Except;
    else
        error("FINALLY or EXCEPT expected");
    s->handler = singleStatement();
    // `catch (e) { log(e); }` becomes a block holding e = ExceptionMessage and then the handler.
    // The name is not declared here, so unless the script declares it, it is an auto-declared
    // global.
    if (bound.kind == Tok::Identifier) {
        auto assign = std::make_unique<AssignStmt>(bound.pos);
        auto target = std::make_unique<NameExpr>(bound.pos);
        target->name = bound.text;
        auto message = std::make_unique<NameExpr>(bound.pos);
        message->name = "ExceptionMessage";
        assign->target = std::move(target);
        assign->value = std::move(message);
        // The position is read before the old handler is moved into the new block, which then
        // takes its place.
        auto handler = std::make_unique<BlockStmt>(s->handler->pos);
        handler->statements.push_back(std::move(assign));
        handler->statements.push_back(std::move(s->handler));
        s->handler = std::move(handler);
    }
    return s;
}

// with -> "with" "(" designator ")" stmt
StmtPtr JsParser::withStatement()
{
    auto s = std::make_unique<WithStmt>(take().pos);
    expect(Tok::LParen);
    // The node can hold several objects, but this syntax supplies exactly one.
    s->objects.push_back(designator());
    expect(Tok::RParen);
    s->body = singleStatement();
    return s;
}

} // namespace

// The way in from other source files, as JsParser itself has internal linkage.
ParseResult parseProgram(std::u32string_view source)
{
    return common::parseProgramWith<JsParser>(source);
}

ExpressionResult parseExpression(std::u32string_view source)
{
    return common::parseExpressionWith<JsParser>(source);
}

} // namespace kestrelon::engine::js
