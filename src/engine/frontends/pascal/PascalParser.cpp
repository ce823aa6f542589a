/*
 * Recursive-descent parser that turns PascalScript tokens into a syntax tree, for a whole program,
 * a single expression or a routine header. Control runs from program() into block(), which loops
 * over declarations and then hands the body to statementList(); nested routines come back through
 * block(). Statements call expression(), which descends through simpleExpression() and term() to
 * factor(), one method per precedence level. All methods share one token position, and most expect
 * it to stand on the first token of their construct. Errors unwind as exceptions to the nearest
 * loop that can resynchronise.
 */
#include "engine/frontends/pascal/PascalParser.h"

#include "engine/frontends/common/LiteralNodes.h"
#include "engine/frontends/common/ParseEntries.h"
#include "engine/frontends/common/TokenStream.h"
#include "engine/frontends/pascal/PascalLexer.h"

#include <vector>

namespace kestrelon::engine::pascal {

namespace {

using namespace kestrelon::engine::ast;

using common::SyntaxError;

// Passed to the Nesting guards of routines, statements, expressions and factors. These methods
// call one another recursively, so the depth of the input has to be bounded before it uses up the
// call stack.
constexpr int kMaxNesting = 200;
constexpr int kMaxChain = 1000; // binary operators in one chain (a + b + c ...)

// One instance parses one text: tokens are used up and diagnostics pile up in the object, so
// another text needs another Parser. A SyntaxError carries no message of its own to the catch
// sites; they rely on the diagnostic being recorded already. block() and statementList() recover
// and go on, while declaration() and standaloneExpression() give up and return null.
class Parser : public common::TokenStream<PascalLexer, Tok> {
public:
    explicit Parser(std::u32string_view source) : TokenStream(PascalLexer(source), common::StickyEnd::No) { }

    std::unique_ptr<Program> program();
    ExprPtr standaloneExpression();
    std::unique_ptr<Routine> declaration();

private:
    void synchronize();

    // ---- declarations
    void block(Routine& routine);
    void constSection(std::vector<Decl>& decls);
    void varSection(std::vector<Decl>& decls);
    std::unique_ptr<Routine> routineHeader();
    std::unique_ptr<Routine> routineDeclaration();
    std::vector<Param> parameters();
    TypeRef type();
    // ---- statements
    std::unique_ptr<BlockStmt> statementList(SourcePos pos, std::initializer_list<Tok> terminators);
    StmtPtr statement();
    StmtPtr compound();
    StmtPtr ifStatement();
    StmtPtr caseStatement();
    StmtPtr forStatement();
    StmtPtr whileStatement();
    StmtPtr repeatStatement();
    StmtPtr tryStatement();
    StmtPtr withStatement();
    // ---- expressions
    ExprPtr expression();
    ExprPtr simpleExpression();
    ExprPtr term();
    ExprPtr factor();
    ExprPtr designator();
    std::vector<RangeItem> rangeItems(Tok terminator);

    // A very long operator chain builds a very deep tree; refuse it before it gets there.
    void countOperator(int& chain)
    {
        // With the limit at 1000, the 1000th operator of a chain still passes and the 1001st is
        // refused. The counter belongs to one call of one precedence level: `a * b + c * d` counts
        // one `+` in simpleExpression() and one `*` in each of two term() calls.
        if (++chain > kMaxChain)
            error("Expression too complex");
    }
};

// Skips to a point where a statement or declaration can start again: after a ';', or before a
// keyword that ends a statement list; a keyword that starts a declaration stops it only after at
// least one token was skipped.
void Parser::synchronize()
{
    int skipped = 0;
    while (!at(Tok::End)) {
        if (at(Tok::Semicolon)) {
            take();
            return;
        }
        // These keywords are left in place, because the enclosing list may be waiting for exactly
        // this one. The method can therefore return without having moved, and a caller that loops
        // must check for that and take a token itself.
        if (at(Tok::KwEnd) || at(Tok::KwUntil) || at(Tok::KwExcept) || at(Tok::KwFinally) || at(Tok::KwElse))
            return;
        if (skipped > 0
            && (at(Tok::KwBegin) || at(Tok::KwVar) || at(Tok::KwConst) || at(Tok::KwProcedure) || at(Tok::KwFunction)))
            return;
        take();
        ++skipped;
    }
}

// program -> [ "program" ident ";" ] [ "uses" item { "," item } ";" ] block "."
std::unique_ptr<Program> Parser::program()
{
    auto prog = std::make_unique<Program>();
    prog->nestedRoutines = true;
    prog->main.pos = current().pos;
    // The header has its own try, so a bad `program` or `uses` line is reported and the
    // declarations after it are still parsed.
    try {
        if (accept(Tok::KwProgram)) {
            identifier();
            expect(Tok::Semicolon);
        }
        if (at(Tok::KwUses)) {
            prog->usesPos = take().pos;
            do {
                // `uses 'file.pas'` includes a file; `uses SysUtils` (Delphi unit names) is accepted
                // and ignored, since the standard units are built in.
                if (at(Tok::String))
                    prog->uses.push_back(take().text);
                else
                    identifier();
            } while (accept(Tok::Comma));
            expect(Tok::Semicolon);
        }
    } catch (const SyntaxError&) {
        synchronize();
    }
    block(prog->main);
    // A missing final dot is reported only when nothing else went wrong; after an earlier error
    // the position may be off and the message would be noise. The catch is empty because the
    // diagnostic is the whole result.
    if (diagnostics.empty()) {
        try {
            expect(Tok::Dot);
        } catch (const SyntaxError&) {
        }
    }
    // Text after the final "end." is ignored.
    return prog;
}

// block -> { const-part | var-part | routine } "begin" stmts "end"
void Parser::block(Routine& routine)
{
    for (;;) {
        // Checked at the top of every round so that the exception gets out of nested blocks: an
        // outer block() catches it, resynchronises, comes back here and throws again until the
        // outermost one is left.
        if (diagnostics.size() >= kMaxDiagnostics)
            throw SyntaxError {};
        try {
            if (at(Tok::KwConst)) {
                constSection(routine.decls);
            } else if (at(Tok::KwVar)) {
                varSection(routine.decls);
            } else if (at(Tok::KwProcedure) || at(Tok::KwFunction)) {
                Decl decl;
                decl.kind = Decl::Kind::Routine;
                decl.routine = routineDeclaration();
                routine.decls.push_back(std::move(decl));
            } else if (at(Tok::KwBegin)) {
                break;
            } else {
                error("BEGIN expected");
            }
        } catch (const SyntaxError&) {
            // At the end of the text there is nothing to resynchronise on, so the error goes on to
            // the caller instead of being reported again by each round.
            if (at(Tok::End))
                throw;
            // Taken where the error struck. If synchronize() stops on that same token, as with a
            // stray `end` between declarations, the token is skipped; otherwise the loop would
            // meet it again forever.
            SourcePos before = current().pos;
            synchronize();
            if (current().pos.line == before.line && current().pos.column == before.column)
                take();
            if (at(Tok::End))
                throw;
        }
    }
    // The loop above is left only at `begin`, so this take() needs no check. From here on errors
    // that statementList() does not absorb leave this block and are handled by the caller.
    SourcePos pos = take().pos; // begin
    routine.body = statementList(pos, { Tok::KwEnd });
    routine.endPos = current().pos;
    expect(Tok::KwEnd);
}

// const-part -> "const" ident "=" expr ";" { ident "=" expr ";" }
void Parser::constSection(std::vector<Decl>& decls)
{
    take();
    do {
        Decl decl;
        decl.kind = Decl::Kind::Const;
        decl.constant = std::make_unique<ConstDecl>();
        decl.constant->pos = current().pos;
        decl.constant->name = identifier();
        // A typed constant such as `const A: Integer = 1` is not supported; without this test the
        // message would come from expect() instead.
        if (at(Tok::Colon))
            error("= expected");
        expect(Tok::Equal);
        decl.constant->value = expression();
        expect(Tok::Semicolon);
        // Stored only once the `;` has been read, so a declaration that broke off halfway never
        // reaches the tree. The section goes on as long as an identifier follows, and needs at
        // least one entry.
        decls.push_back(std::move(decl));
    } while (at(Tok::Identifier));
}

// var-part -> "var" var-item ";" { var-item ";" };  var-item -> ident { "," ident } ":" type [ "=" expr ]
void Parser::varSection(std::vector<Decl>& decls)
{
    take();
    do {
        Decl decl;
        decl.kind = Decl::Kind::Var;
        decl.variable = std::make_unique<VarDecl>();
        decl.variable->pos = current().pos;
        do {
            // Read before identifier() moves on, so each name keeps its own position. In `a, b:
            // Integer = 1` both names end up in one VarDecl that shares the type and the initial
            // value.
            SourcePos pos = current().pos;
            decl.variable->names.push_back({ identifier(), pos });
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        decl.variable->type = type();
        if (accept(Tok::Equal))
            decl.variable->init = expression();
        expect(Tok::Semicolon);
        decls.push_back(std::move(decl));
    } while (at(Tok::Identifier));
}

// type -> [ "array" [ "[" bounds { "," bounds } "]" ] "of" ] ident;  bounds -> expr [ ".." expr ]
TypeRef Parser::type()
{
    TypeRef t;
    t.pos = current().pos;
    if (accept(Tok::KwArray)) {
        t.isArray = true;
        if (accept(Tok::LBracket)) {
            do {
                ArrayDimension dim;
                ExprPtr first = expression();
                if (accept(Tok::DotDot)) {
                    dim.low = std::move(first);
                    dim.high = expression();
                } else {
                    // A single bound is the upper one and the lower is left unset: `array[0..9,
                    // 5]` gives low 0 and high 9 for the first dimension, and just high 5 for the
                    // second.
                    dim.high = std::move(first);
                }
                t.dimensions.push_back(std::move(dim));
            } while (accept(Tok::Comma));
            expect(Tok::RBracket);
        }
        if (!at(Tok::KwOf) && t.dimensions.empty())
            return t; // a bare `array` (declarations: `Args: array`): an array of Variant
        expect(Tok::KwOf);
        // Arrays of arrays are refused; several dimensions have to be written in one pair of
        // brackets.
        if (at(Tok::KwArray))
            error("Identifier expected");
    }
    t.name = identifier();
    return t;
}

// params -> "(" [ pgroup { ";" pgroup } ] ")";  pgroup -> [ "var" | "const" ] ident { "," ident } ":" type [ "=" expr ]
std::vector<Param> Parser::parameters()
{
    std::vector<Param> params;
    expect(Tok::LParen);
    if (accept(Tok::RParen))
        return params;
    do {
        ParamMode mode = ParamMode::Value;
        if (accept(Tok::KwVar))
            mode = ParamMode::Var;
        else if (accept(Tok::KwConst))
            mode = ParamMode::Const;
        // Marks where this group starts, since names are read before their type is known. For `(a,
        // b: Integer; var c: String)` it is 0 and then 2, so the loop below fills in a and b first
        // and later c alone.
        std::size_t first = params.size();
        do {
            Param p;
            p.pos = current().pos;
            p.mode = mode;
            p.name = identifier();
            params.push_back(std::move(p));
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        TypeRef t = type();
        for (std::size_t i = first; i < params.size(); ++i) {
            // Parameter types carry no bounds; each parameter gets its own copy of the name.
            params[i].type.name = t.name;
            params[i].type.isArray = t.isArray;
            params[i].type.pos = t.pos;
        }
        if (accept(Tok::Equal)) {
            // As in FastScript, only the last name of a group gets the default.
            params.back().defaultValue = expression();
        }
    } while (accept(Tok::Semicolon));
    expect(Tok::RParen);
    return params;
}

// header -> ( "procedure" ident [ params ] | "function" ident [ params ] ":" ident )
std::unique_ptr<Routine> Parser::routineHeader()
{
    auto routine = std::make_unique<Routine>();
    routine->pos = current().pos;
    // The caller must have seen `procedure` or `function` already: any token is consumed here, and
    // all but `function` would count as a procedure.
    routine->isFunction = take().kind == Tok::KwFunction;
    routine->name = identifier();
    if (at(Tok::LParen))
        routine->params = parameters();
    if (routine->isFunction) {
        expect(Tok::Colon);
        routine->resultType.pos = current().pos;
        routine->resultType.name = identifier();
    }
    return routine;
}

// routine -> header ";" block ";"
std::unique_ptr<Routine> Parser::routineDeclaration()
{
    // Routines nest through block(), which calls back here for each inner `procedure` or
    // `function`, so this recursion is bounded like that of statements.
    Nesting guard(*this, kMaxNesting);
    auto routine = routineHeader();
    expect(Tok::Semicolon);
    block(*routine);
    expect(Tok::Semicolon);
    return routine;
}

// declaration -> header [ ";" ]
std::unique_ptr<Routine> Parser::declaration()
{
    try {
        if (!at(Tok::KwProcedure) && !at(Tok::KwFunction))
            error("PROCEDURE or FUNCTION expected");
        auto routine = routineHeader();
        accept(Tok::Semicolon);
        // Anything after the header is an error, so `procedure P; begin end;` is refused here
        // rather than cut short silently.
        if (!at(Tok::End))
            error("end of text expected");
        return routine;
    } catch (const SyntaxError&) {
        return nullptr;
    }
}

// stmts -> stmt { ";" stmt }
std::unique_ptr<BlockStmt> Parser::statementList(SourcePos pos, std::initializer_list<Tok> terminators)
{
    auto block = std::make_unique<BlockStmt>(pos);
    // The end of the text always counts as a terminator. A normal return therefore does not prove
    // that the closing keyword is there, and callers still have to check for it.
    auto terminated = [&] {
        for (Tok t : terminators) {
            if (at(t))
                return true;
        }
        return at(Tok::End);
    };
    for (;;) {
        if (diagnostics.size() >= kMaxDiagnostics)
            throw SyntaxError {};
        SourcePos before = current().pos;
        try {
            // A terminator right after `;` or at the very start ends the list without a statement.
            // It has to be tested first, because statement() would report a keyword like `until`
            // as an error.
            if (!terminated()) {
                StmtPtr s = statement();
                if (s)
                    block->statements.push_back(std::move(s));
            }
            // A `;` always leads to another round, even before the terminator: `a; end` takes `a`,
            // then the `;`, and the second round finds `end` and leaves.
            if (accept(Tok::Semicolon))
                continue;
            if (terminated())
                break;
            error("; expected");
        } catch (const SyntaxError&) {
            if (at(Tok::End))
                throw;
            synchronize();
            if (terminated())
                break;
            // Guarantees progress. With `until` awaited and a stray `end` in its place,
            // statement() returns an empty statement without consuming anything, "; expected" is
            // raised and synchronize() stays on `end`; only this take() moves past it. `before` is
            // the start of the round, so an error further on does not cost an extra token.
            if (current().pos.line == before.line && current().pos.column == before.column)
                take();
        }
    }
    return block;
}

// stmt -> designator ":=" expr | designator | "break" | "continue" | "exit" | compound | if | case
//       | for | while | repeat | try | with | (empty)
StmtPtr Parser::statement()
{
    Nesting guard(*this, kMaxNesting);
    SourcePos pos = current().pos;
    switch (current().kind) {
    case Tok::KwBegin: return compound();
    case Tok::KwIf: return ifStatement();
    case Tok::KwCase: return caseStatement();
    case Tok::KwFor: return forStatement();
    case Tok::KwWhile: return whileStatement();
    case Tok::KwRepeat: return repeatStatement();
    case Tok::KwTry: return tryStatement();
    case Tok::KwWith: return withStatement();
    case Tok::KwBreak: take(); return std::make_unique<BreakStmt>(pos);
    case Tok::KwContinue: take(); return std::make_unique<ContinueStmt>(pos);
    case Tok::KwExit:
        take();
        // `exit` takes no value here, so `exit(x)` is turned down instead of being read as a call.
        if (at(Tok::LParen))
            error("; expected");
        return std::make_unique<ExitStmt>(pos);
    case Tok::Identifier: {
        // Assignments and calls begin alike, so the designator is read first and the next token
        // decides. Without `:=` it becomes an expression statement, which covers a bare name as
        // well as `Foo(1)`.
        ExprPtr target = designator();
        if (accept(Tok::Assign)) {
            auto assign = std::make_unique<AssignStmt>(pos);
            assign->target = std::move(target);
            assign->value = expression();
            return assign;
        }
        // `a = 1` as a statement is a common slip for `:=`; caught here, it gets a message that
        // says so instead of a complaint about a missing `;`.
        if (at(Tok::Equal))
            error(":= expected");
        auto call = std::make_unique<ExprStmt>(pos);
        call->expr = std::move(target);
        return call;
    }
    // Both tokens stay unread, because they belong to the surrounding list. This is what allows
    // `while a do ;` and `else end`.
    case Tok::Semicolon:
    case Tok::KwEnd: return std::make_unique<EmptyStmt>(pos);
    case Tok::KwGoto: error("goto is not supported");
    default: error("Statement expected");
    }
}

// compound -> "begin" stmts "end"
StmtPtr Parser::compound()
{
    SourcePos pos = take().pos;
    auto block = statementList(pos, { Tok::KwEnd });
    expect(Tok::KwEnd);
    return block;
}

// if -> "if" expr "then" stmt [ "else" stmt ]
StmtPtr Parser::ifStatement()
{
    auto s = std::make_unique<IfStmt>(take().pos);
    s->condition = expression();
    expect(Tok::KwThen);
    // `if a then else b` is allowed, but statement() does not accept `else` as an empty statement,
    // so the empty branch is made here.
    if (!at(Tok::KwElse))
        s->then = statement();
    else
        s->then = std::make_unique<EmptyStmt>(current().pos);
    // In `if a then if b then x else y` the inner call gets here first and takes the `else`, which
    // ties it to the nearest `if`. Without an `else` part, `otherwise` stays unset.
    if (accept(Tok::KwElse))
        s->otherwise = statement();
    return s;
}

std::vector<RangeItem> Parser::rangeItems(Tok terminator)
{
    return rangeList(terminator, [this] { return expression(); });
}

// case -> "case" expr "of" sel { ";" sel } [ ";" ] [ "else" stmts ] [ ";" ] "end";  sel -> items ":" stmt
StmtPtr Parser::caseStatement()
{
    auto s = std::make_unique<CaseStmt>(take().pos);
    s->selector = expression();
    expect(Tok::KwOf);
    while (!at(Tok::KwElse) && !at(Tok::KwEnd)) {
        CaseBranch branch;
        branch.pos = current().pos;
        branch.labels = rangeItems(Tok::Colon);
        if (branch.labels.empty())
            error("Expression expected");
        expect(Tok::Colon);
        branch.body = statement();
        s->branches.push_back(std::move(branch));
        // Without a `;` this must be the last branch. The `;` also decides who owns an `else`: in
        // `1: if a then b else c` it goes to the `if`, in `1: if a then b; else c` to the `case`.
        if (!accept(Tok::Semicolon))
            break;
    }
    if (at(Tok::KwElse)) {
        // Extension (as in Delphi): a statement list after else.
        SourcePos pos = take().pos;
        s->otherwise = statementList(pos, { Tok::KwEnd });
    }
    expect(Tok::KwEnd);
    return s;
}

// for -> "for" ident ":=" expr ( "to" | "downto" ) expr "do" stmt
StmtPtr Parser::forStatement()
{
    auto s = std::make_unique<ForStmt>(take().pos);
    // The loop variable can be a plain name only, not a member or an array element. The node is
    // built before identifier() is called, so that it gets the position of the name.
    auto name = std::make_unique<NameExpr>(current().pos);
    name->name = identifier();
    s->variable = std::move(name);
    expect(Tok::Assign);
    s->from = expression();
    if (accept(Tok::KwDownto))
        s->downto = true;
    else if (!accept(Tok::KwTo))
        error("TO or DOWNTO expected");
    s->to = expression();
    expect(Tok::KwDo);
    s->body = statement();
    return s;
}

// while -> "while" expr "do" stmt
StmtPtr Parser::whileStatement()
{
    auto s = std::make_unique<WhileStmt>(take().pos);
    s->condition = expression();
    expect(Tok::KwDo);
    s->body = statement();
    return s;
}

// repeat -> "repeat" stmts "until" expr
StmtPtr Parser::repeatStatement()
{
    SourcePos pos = take().pos;
    auto s = std::make_unique<RepeatStmt>(pos);
    s->body = statementList(pos, { Tok::KwUntil });
    expect(Tok::KwUntil);
    s->condition = expression();
    return s;
}

// try -> "try" stmts ( "except" | "finally" ) stmts "end"
StmtPtr Parser::tryStatement()
{
    SourcePos pos = take().pos;
    auto s = std::make_unique<TryStmt>(pos);
    // Either keyword ends the body, and the test below finds out which. Only one handler part is
    // read, up to `end`, so combining `except` and `finally` takes two nested `try` statements.
    s->body = statementList(pos, { Tok::KwExcept, Tok::KwFinally });
    if (at(Tok::KwExcept))
        s->tryKind = TryKind::Except;
    else if (at(Tok::KwFinally))
        s->tryKind = TryKind::Finally;
    else
        error("FINALLY or EXCEPT expected");
    SourcePos handlerPos = take().pos;
    s->handler = statementList(handlerPos, { Tok::KwEnd });
    expect(Tok::KwEnd);
    return s;
}

// with -> "with" designator { "," designator } "do" stmt
StmtPtr Parser::withStatement()
{
    auto s = std::make_unique<WithStmt>(take().pos);
    do {
        // Objects are designators, not full expressions, and are kept in the order written.
        s->objects.push_back(designator());
    } while (accept(Tok::Comma));
    expect(Tok::KwDo);
    s->body = statement();
    return s;
}

// simple -> [ "-" ] term { addop term };  addop -> "+" | "-" | "or" | "xor"
constexpr common::BinaryOperator<Tok> kAddingOperators[] = {
    { Tok::Plus, BinaryOp::Add },
    { Tok::Minus, BinaryOp::Subtract },
    { Tok::KwOr, BinaryOp::Or },
    { Tok::KwXor, BinaryOp::Xor },
};
// term -> factor { mulop factor };  mulop -> "*" | "/" | "div" | "mod" | "and" | "shl" | "shr"
constexpr common::BinaryOperator<Tok> kMultiplyingOperators[] = {
    { Tok::Star, BinaryOp::Multiply }, { Tok::Slash, BinaryOp::Divide }, { Tok::KwDiv, BinaryOp::IntDivide },
    { Tok::KwMod, BinaryOp::Modulo },  { Tok::KwAnd, BinaryOp::And },    { Tok::KwShl, BinaryOp::Shl },
    { Tok::KwShr, BinaryOp::Shr },
};

// expr -> simple { relop simple };  relop -> "=" | "<>" | "<" | ">" | "<=" | ">=" | "in" | "is"
ExprPtr Parser::expression()
{
    Nesting guard(*this, kMaxNesting);
    int chain = 0;
    // Relational operators bind loosest, while `or` ranks with `+` and `and` with `*`. So `a = 1
    // or b = 2` groups as `a = (1 or b) = 2`, and conditions joined by `and` or `or` need
    // parentheses.
    return binaryLevel(
        simpleExpression(), common::kRelationalOperators<Tok>, [this] { return simpleExpression(); },
        [&] { countOperator(chain); });
}

ExprPtr Parser::simpleExpression()
{
    int chain = 0;
    return binaryLevel(
        term(), kAddingOperators, [this] { return term(); }, [&] { countOperator(chain); });
}

ExprPtr Parser::term()
{
    int chain = 0;
    return binaryLevel(
        factor(), kMultiplyingOperators, [this] { return factor(); }, [&] { countOperator(chain); });
}

// factor -> designator | number | string | "(" expr ")" | "not" factor | "-" factor | "[" items "]"
//   (a unary minus inside an operand sequence, `a * -b`, is accepted as an extension)
ExprPtr Parser::factor()
{
    Nesting guard(*this, kMaxNesting);
    // A null result means the token starts none of the forms handled there, and the switch goes on
    // to `@` and names. The operand of `not` is a factor, so `not a = b` means `(not a) = b`.
    if (ExprPtr shared = sharedOperand(
            Tok::KwNot, [this] { return expression(); }, [this] { return factor(); }))
        return shared;
    SourcePos pos = current().pos;
    switch (current().kind) {
    case Tok::At: {
        take();
        // Only a plain name may follow `@`; a member or index after it is not taken up as part of
        // the operand.
        return common::addressOfNode(pos, identifier());
    }
    case Tok::Identifier: return designator();
    default: error("Expression expected");
    }
}

// designator -> ident { "." ident | "[" expr { "," expr } "]" | "(" [ expr { "," expr } ] ")" }
ExprPtr Parser::designator()
{
    // Kept in a variable because C++ does not fix the order in which arguments are evaluated: with
    // current().pos in the call itself, identifier() might already have moved on.
    const SourcePos namePos = current().pos;
    ExprPtr node = common::nameNode(namePos, identifier());
    for (;;) {
        SourcePos pos = current().pos;
        // Each suffix wraps what has been built so far, so `a.b[1](2)` becomes a call whose callee
        // is an index into member b of a. The node takes the position of its `.`, `[` or `(`.
        // `a[1, 2]` is one IndexExpr with two indices, `a[1][2]` two nested ones.
        if (accept(Tok::Dot)) {
            auto member = std::make_unique<MemberExpr>(pos);
            member->memberPos = current().pos;
            member->member = identifier();
            member->object = std::move(node);
            node = std::move(member);
        } else if (accept(Tok::LBracket)) {
            auto index = std::make_unique<IndexExpr>(pos);
            index->base = std::move(node);
            do {
                index->indices.push_back(expression());
            } while (accept(Tok::Comma));
            expect(Tok::RBracket);
            node = std::move(index);
        } else if (accept(Tok::LParen)) {
            auto call = std::make_unique<CallExpr>(pos);
            call->callee = std::move(node);
            call->args = commaList(Tok::RParen, [this] { return expression(); });
            expect(Tok::RParen);
            node = std::move(call);
        } else {
            return node;
        }
    }
}

ExprPtr Parser::standaloneExpression()
{
    try {
        ExprPtr e = expression();
        // The whole text must be one expression: for `1 + 2 3` the tree is complete at `2`, but
        // the leftover `3` makes the result null.
        if (!at(Tok::End))
            error("end of text expected");
        return e;
    } catch (const SyntaxError&) {
        return nullptr;
    }
}

} // namespace

ParseResult parseProgram(std::u32string_view source)
{
    return common::parseProgramWith<Parser>(source);
}

ExpressionResult parseExpression(std::u32string_view source)
{
    return common::parseExpressionWith<Parser>(source);
}

DeclarationResult parseDeclaration(std::u32string_view text)
{
    Parser parser(text);
    DeclarationResult result;
    result.routine = parser.declaration();
    result.diagnostics = std::move(parser.diagnostics);
    // Callers get either a routine or diagnostics, never both, so they may test the pointer alone.
    if (!result.diagnostics.empty())
        result.routine.reset();
    return result;
}

} // namespace kestrelon::engine::pascal
