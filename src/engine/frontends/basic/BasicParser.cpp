#include "engine/frontends/basic/BasicParser.h"

#include "engine/frontends/basic/BasicLexer.h"
#include "engine/frontends/common/LiteralNodes.h"
#include "engine/frontends/common/ParseEntries.h"
#include "engine/frontends/common/TokenStream.h"
#include "engine/vm/Value.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestrelon::engine::basic {

namespace {

using namespace kestrelon::engine::ast;

using common::SyntaxError;

constexpr int kMaxNesting = 200;

// The words that close (or split) a block when they start a statement.
enum class Term : std::uint8_t {
    None,
    EndIf,
    Else,
    ElseIf,
    EndSub,
    EndFunction,
    EndSelect,
    Case,
    EndTry,
    Catch,
    Finally,
    EndWith,
    Loop,
    Wend,
    Next,
    EndOther,
};
using TermSet = std::uint32_t;
constexpr TermSet bit(Term t)
{
    return TermSet { 1 } << static_cast<unsigned>(t);
}

enum class LoopKind : std::uint8_t { For, Do, While };

class Parser : public common::TokenStream<BasicLexer, Tok> {
public:
    explicit Parser(std::u32string_view source) : TokenStream(BasicLexer(source), common::StickyEnd::No) { }

    std::unique_ptr<Program> program();
    ExprPtr standaloneExpression();

private:
    bool atStatementEnd() const { return at(Tok::EndOfLine) || at(Tok::Colon) || at(Tok::End); }
    Tok skipLine(bool consumeBreak = true);
    Term terminatorAt();
    void takeTerminator(Term t);
    void expectTerminator(Term t, const char* endWord);
    bool enclosingAccepts(Term t) const;

    // ---- statements
    std::unique_ptr<BlockStmt> lines(SourcePos pos, TermSet accepted);
    void statement(std::vector<StmtPtr>& out);
    void inlineStatements(std::vector<StmtPtr>& out);
    void dimStatement(std::vector<StmtPtr>& out);
    void routineDefinition();
    std::vector<Param> parameters();
    TypeRef vdeclType(const std::string& name, SourcePos namePos, bool isParam);
    void importsStatement();
    StmtPtr ifStatement();
    StmtPtr ifBlock(SourcePos pos, ExprPtr condition);
    StmtPtr selectStatement();
    StmtPtr doStatement();
    StmtPtr whileStatement();
    StmtPtr forStatement();
    StmtPtr tryStatement();
    StmtPtr withStatement();
    StmtPtr exitStatement();
    StmtPtr designatorStatement(SourcePos pos);
    // ---- expressions
    ExprPtr expression();
    ExprPtr simpleExpression();
    ExprPtr term();
    ExprPtr factor();
    ExprPtr designator();
    ExprPtr designatorSuffixes(ExprPtr node);
    bool isDeclaredArray(const std::string& name) const;
    std::vector<ExprPtr> argumentList(Tok closing);
    std::vector<RangeItem> caseItems();

    Program* m_program = nullptr;
    Routine* m_routine = nullptr; // the Sub/Function being parsed, null in the main program
    // Keys of the routine's parameters and Dims, and of the main program's Dims so far, each with
    // whether it was declared as an array (for FuncName = value and for a(i) on a declared array).
    std::map<std::string, bool> m_localNames;
    std::map<std::string, bool> m_globalNames;
    std::vector<LoopKind> m_loops;      // enclosing loops of the current routine, innermost last
    std::vector<TermSet> m_terminators; // what each enclosing block accepts, innermost last
};

// The condition of a loop that only Break/Exit leaves: 1 = 1, a boolean no script can redefine.
ExprPtr alwaysTrue(SourcePos pos)
{
    auto node = std::make_unique<BinaryExpr>(pos);
    node->op = BinaryOp::Equal;
    node->left = common::integerLiteral(pos, 1);
    node->right = common::integerLiteral(pos, 1);
    return node;
}

// Skips to the end of the current line (and the line break, unless told not to); returns the kind
// of the last token skipped before it (End when nothing was skipped).
Tok Parser::skipLine(bool consumeBreak)
{
    Tok last = Tok::End;
    while (!at(Tok::End) && !at(Tok::EndOfLine)) {
        last = current().kind;
        take();
    }
    if (consumeBreak)
        accept(Tok::EndOfLine);
    return last;
}

// Which block-closing word starts here ("End If" is two tokens, "EndIf" one).
Term Parser::terminatorAt()
{
    switch (current().kind) {
    case Tok::KwEndIf: return Term::EndIf;
    case Tok::KwElse: return Term::Else;
    case Tok::KwElseIf: return Term::ElseIf;
    case Tok::KwCase: return Term::Case;
    case Tok::KwCatch: return Term::Catch;
    case Tok::KwFinally: return Term::Finally;
    case Tok::KwLoop: return Term::Loop;
    case Tok::KwWend: return Term::Wend;
    case Tok::KwNext: return Term::Next;
    case Tok::KwEnd:
        switch (lookahead().kind) {
        case Tok::KwIf: return Term::EndIf;
        case Tok::KwSub: return Term::EndSub;
        case Tok::KwFunction: return Term::EndFunction;
        case Tok::KwSelect: return Term::EndSelect;
        case Tok::KwTry: return Term::EndTry;
        case Tok::KwWith: return Term::EndWith;
        case Tok::KwWhile: return Term::Wend; // End While, as in VB.NET
        default: return Term::EndOther;
        }
    default: return Term::None;
    }
}

void Parser::takeTerminator(Term t)
{
    bool twoWords = at(Tok::KwEnd) && t != Term::EndOther;
    take();
    if (twoWords)
        take();
}

// Closes a block with `t`; when something else is there, reports "<endWord> expected" without
// consuming it, so that an enclosing block can still find its own end.
void Parser::expectTerminator(Term t, const char* endWord)
{
    if (terminatorAt() == t) {
        takeTerminator(t);
        return;
    }
    if (at(Tok::KwEnd) && t != Term::Wend && t != Term::Next && t != Term::Loop) {
        SourcePos pos = lookahead().pos;
        reportAt(pos, std::string(endWord) + " expected");
        return;
    }
    report(std::string(t == Term::Wend   ? "WEND"
                       : t == Term::Next ? "NEXT"
                       : t == Term::Loop ? "LOOP"
                                         : "END")
           + " expected");
}

bool Parser::enclosingAccepts(Term t) const
{
    for (TermSet set : m_terminators) {
        if (set & bit(t))
            return true;
    }
    return false;
}

// program -> { line };  line -> [ stmt { ":" stmt } ] EOL
std::unique_ptr<Program> Parser::program()
{
    auto prog = std::make_unique<Program>();
    prog->autoDeclare = true;
    prog->nestedRoutines = false;
    prog->typeChecking = TypeChecking::Full;
    prog->main.pos = current().pos;
    m_program = prog.get();
    prog->main.body = lines(current().pos, 0);
    prog->main.endPos = current().pos;
    return prog;
}

// lines -> { [ stmt { ":" stmt } ] EOL }, up to a block-closing word that this block or an
// enclosing one accepts (not consumed). A closing word nobody accepts is reported and skipped.
std::unique_ptr<BlockStmt> Parser::lines(SourcePos pos, TermSet accepted)
{
    m_terminators.push_back(accepted);
    auto block = std::make_unique<BlockStmt>(pos);
    for (;;) {
        if (diagnostics.size() >= kMaxDiagnostics)
            throw SyntaxError {};
        if (accept(Tok::EndOfLine) || accept(Tok::Colon))
            continue;
        if (at(Tok::End))
            break;
        Term t = terminatorAt();
        if (t != Term::None && t != Term::EndOther && enclosingAccepts(t))
            break;
        try {
            if (t != Term::None)
                error("Statement expected");
            statement(block->statements);
            if (!atStatementEnd())
                error("end of line expected");
        } catch (const SyntaxError&) {
            if (diagnostics.size() >= kMaxDiagnostics)
                throw;
            skipLine();
        }
    }
    m_terminators.pop_back();
    return block;
}

// stmt -> dim | sub | function | imports | if | select | do | while | for | try | with
//       | "Return" [ expr ] | "Exit" [ "Sub" | "Function" | "For" | "Do" | "While" ] | "Break"
//       | "Continue" | "Delete" designator | "Delete" "(" args ")" | "Set" designator assign-op expr
//       | designator assign-op expr | designator [ "++" | "--" ]
void Parser::statement(std::vector<StmtPtr>& out)
{
    Nesting guard(*this, kMaxNesting);
    SourcePos pos = current().pos;
    switch (current().kind) {
    case Tok::KwDim: dimStatement(out); return;
    case Tok::KwSub:
    case Tok::KwFunction: routineDefinition(); return;
    case Tok::KwImports: importsStatement(); return;
    case Tok::KwIf: out.push_back(ifStatement()); return;
    case Tok::KwSelect: out.push_back(selectStatement()); return;
    case Tok::KwDo: out.push_back(doStatement()); return;
    case Tok::KwWhile: out.push_back(whileStatement()); return;
    case Tok::KwFor: out.push_back(forStatement()); return;
    case Tok::KwTry: out.push_back(tryStatement()); return;
    case Tok::KwWith: out.push_back(withStatement()); return;
    case Tok::KwExit: out.push_back(exitStatement()); return;
    case Tok::KwReturn: {
        take();
        auto s = std::make_unique<ReturnStmt>(pos);
        if (!atStatementEnd() && !at(Tok::KwElse))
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
    case Tok::KwDelete: {
        Token word = take();
        if (at(Tok::LParen)) {
            // Delete(s, from, count): a call of the library's Delete, as in the other syntaxes.
            auto s = std::make_unique<ExprStmt>(pos);
            s->expr = designatorSuffixes(common::nameNode(pos, word.text));
            out.push_back(std::move(s));
            return;
        }
        auto s = std::make_unique<DeleteStmt>(pos);
        s->object = designator();
        out.push_back(std::move(s));
        return;
    }
    case Tok::KwSet: {
        take();
        if (!at(Tok::Identifier))
            error("Identifier expected");
        StmtPtr s = designatorStatement(pos);
        if (s->kind != StmtKind::Assign)
            error("= expected");
        out.push_back(std::move(s));
        return;
    }
    case Tok::Identifier: out.push_back(designatorStatement(pos)); return;
    default: error("Statement expected");
    }
}

// inline-stmts -> stmt { ":" stmt } [ ":" ]   (a one-line If's part, up to the line end or Else)
void Parser::inlineStatements(std::vector<StmtPtr>& out)
{
    for (;;) {
        statement(out);
        if (at(Tok::KwElse) || at(Tok::EndOfLine) || at(Tok::End))
            return;
        if (!accept(Tok::Colon))
            error("end of line expected");
        if (at(Tok::KwElse) || at(Tok::EndOfLine) || at(Tok::End))
            return;
    }
}

// designator-stmt -> designator ( assign-op expr | "++" | "--" | )
//   assign-op -> "=" | "+=" | "-=" | "*=" | "/="
StmtPtr Parser::designatorStatement(SourcePos pos)
{
    ExprPtr target = designator();
    AssignOp op;
    switch (current().kind) {
    case Tok::Equal: op = AssignOp::Assign; break;
    case Tok::PlusAssign: op = AssignOp::Add; break;
    case Tok::MinusAssign: op = AssignOp::Subtract; break;
    case Tok::StarAssign: op = AssignOp::Multiply; break;
    case Tok::SlashAssign: op = AssignOp::Divide; break;
    case Tok::Plus:
    case Tok::Minus: {
        // x++ / x--: two adjacent signs right after the designator.
        const Token& second = lookahead();
        bool adjacent = second.kind == current().kind && second.pos.line == current().pos.line
                        && second.pos.column == current().pos.column + 1;
        if (!adjacent)
            error("end of line expected");
        auto s = std::make_unique<AssignStmt>(pos);
        s->op = at(Tok::Plus) ? AssignOp::Add : AssignOp::Subtract;
        SourcePos one = take().pos;
        take();
        s->target = std::move(target);
        s->value = common::integerLiteral(one, 1);
        return s;
    }
    default: {
        auto s = std::make_unique<ExprStmt>(pos);
        s->expr = std::move(target);
        return s;
    }
    }
    take();
    auto s = std::make_unique<AssignStmt>(pos);
    s->op = op;
    // Extension: inside a function, assigning to the function's own name sets Result.
    if (m_routine && m_routine->isFunction && target->kind == ExprKind::Name) {
        auto& name = static_cast<NameExpr&>(*target);
        std::string key = nameKey(name.name);
        if (key == nameKey(m_routine->name) && !m_localNames.count(key))
            name.name = "Result";
    }
    s->target = std::move(target);
    s->value = expression();
    return s;
}

// dim -> "Dim" vdecl { "," vdecl };  vdecl -> ident [ "[" expr { "," expr } "]" ] [ "As" ident ] [ "=" expr ]
// In the main program a Dim declares a script global: it joins the program's declarations in
// textual order (so the routines defined after it see it) and its initialiser stays here as an
// assignment. Inside a routine it is a DeclStmt, a local of that routine.
void Parser::dimStatement(std::vector<StmtPtr>& out)
{
    take();
    do {
        SourcePos pos = current().pos;
        std::string name = identifier();
        TypeRef type = vdeclType(name, pos, false);
        ExprPtr init;
        if (accept(Tok::Equal))
            init = expression();
        if (m_routine) {
            m_localNames[nameKey(name)] = type.isArray;
            auto s = std::make_unique<DeclStmt>(pos);
            s->decl.pos = pos;
            s->decl.type = std::move(type);
            s->decl.init = std::move(init);
            s->decl.names.push_back({ std::move(name), pos });
            out.push_back(std::move(s));
            continue;
        }
        m_globalNames[nameKey(name)] = type.isArray;
        Decl decl;
        decl.kind = Decl::Kind::Var;
        decl.variable = std::make_unique<VarDecl>();
        decl.variable->pos = pos;
        decl.variable->type = std::move(type);
        decl.variable->names.push_back({ name, pos });
        m_program->main.decls.push_back(std::move(decl));
        if (init) {
            auto s = std::make_unique<AssignStmt>(pos);
            s->target = common::nameNode(pos, std::move(name));
            s->value = std::move(init);
            out.push_back(std::move(s));
        }
    } while (accept(Tok::Comma));
}

// The part of a vdecl after the name: [ "[" [ expr { "," expr } ] "]" ] [ "As" ident ]. A size N
// means 0..N-1; a parameter's sizes are ignored (any array is accepted).
TypeRef Parser::vdeclType(const std::string& name, SourcePos namePos, bool isParam)
{
    (void)name;
    TypeRef type;
    type.pos = namePos;
    if (accept(Tok::LBracket)) {
        type.isArray = true;
        if (!(isParam && at(Tok::RBracket))) {
            do {
                ArrayDimension dim;
                dim.high = expression();
                if (!isParam)
                    type.dimensions.push_back(std::move(dim));
            } while (accept(Tok::Comma));
        }
        expect(Tok::RBracket);
    }
    if (accept(Tok::KwAs)) {
        type.pos = current().pos;
        type.name = identifier();
    }
    return type;
}

// sub -> "Sub" ident [ params ] EOL lines "End" "Sub"
// function -> "Function" ident [ params ] [ "As" ident ] EOL lines "End" "Function"
void Parser::routineDefinition()
{
    auto routine = std::make_unique<Routine>();
    routine->pos = current().pos;
    routine->isFunction = take().kind == Tok::KwFunction;
    bool nested = m_routine != nullptr;
    Routine* outerRoutine = m_routine;
    std::map<std::string, bool> outerNames = std::move(m_localNames);
    std::vector<LoopKind> outerLoops = std::move(m_loops);
    std::vector<TermSet> outerTerminators = std::move(m_terminators);
    m_routine = routine.get();
    m_localNames.clear();
    m_loops.clear();
    m_terminators.clear();
    try {
        routine->name = identifier();
        if (at(Tok::LParen))
            routine->params = parameters();
        for (const Param& p : routine->params)
            m_localNames[nameKey(p.name)] = p.type.isArray;
        if (routine->isFunction && accept(Tok::KwAs)) {
            routine->resultType.pos = current().pos;
            routine->resultType.name = identifier();
        }
        if (!atStatementEnd())
            error("end of line expected");
    } catch (const SyntaxError&) {
        skipLine();
    }
    Term end = routine->isFunction ? Term::EndFunction : Term::EndSub;
    routine->body = lines(current().pos, bit(end));
    routine->endPos = current().pos;
    expectTerminator(end, routine->isFunction ? "FUNCTION" : "SUB");
    m_routine = outerRoutine;
    m_localNames = std::move(outerNames);
    m_loops = std::move(outerLoops);
    m_terminators = std::move(outerTerminators);
    if (nested) {
        reportAt(routine->pos, "Nested routines are not supported in BasicScript");
        return;
    }
    Decl decl;
    decl.kind = Decl::Kind::Routine;
    decl.routine = std::move(routine);
    m_program->main.decls.push_back(std::move(decl));
}

// params -> "(" [ param { "," param } ] ")";  param -> [ "ByRef" | "ByVal" ] vdecl
std::vector<Param> Parser::parameters()
{
    std::vector<Param> params;
    expect(Tok::LParen);
    if (accept(Tok::RParen))
        return params;
    do {
        Param p;
        if (accept(Tok::KwByRef))
            p.mode = ParamMode::Var;
        else
            accept(Tok::KwByVal);
        p.pos = current().pos;
        p.name = identifier();
        p.type = vdeclType(p.name, p.pos, true);
        if (accept(Tok::Equal))
            p.defaultValue = expression();
        params.push_back(std::move(p));
    } while (accept(Tok::Comma));
    expect(Tok::RParen);
    return params;
}

// imports -> "Imports" string { "," string }
void Parser::importsStatement()
{
    SourcePos pos = take().pos;
    if (m_program->uses.empty())
        m_program->usesPos = pos;
    do {
        if (!at(Tok::String))
            error("string expected");
        m_program->uses.push_back(take().text);
    } while (accept(Tok::Comma));
}

// if -> "If" expr "Then" ( EOL block-if-rest | stmt { ":" stmt } [ "Else" stmt { ":" stmt } ] )
//   (the one-line Else is an extension)
StmtPtr Parser::ifStatement()
{
    SourcePos pos = take().pos;
    ExprPtr condition;
    try {
        condition = expression();
        expect(Tok::KwThen);
    } catch (const SyntaxError&) {
        // The broken header ends the line. A block follows when the line ends in Then, or when
        // the error was at the line end itself (a forgotten Then); otherwise it was a one-line If.
        Tok last = skipLine(false);
        if (last != Tok::KwThen && last != Tok::End)
            return std::make_unique<EmptyStmt>(pos);
        accept(Tok::EndOfLine);
        return ifBlock(pos, std::move(condition));
    }
    if (at(Tok::EndOfLine) || at(Tok::End))
        return ifBlock(pos, std::move(condition));
    auto s = std::make_unique<IfStmt>(pos);
    s->condition = std::move(condition);
    auto then = std::make_unique<BlockStmt>(current().pos);
    if (!at(Tok::KwElse))
        inlineStatements(then->statements);
    s->then = std::move(then);
    if (at(Tok::KwElse)) {
        auto otherwise = std::make_unique<BlockStmt>(take().pos);
        if (!atStatementEnd())
            inlineStatements(otherwise->statements);
        s->otherwise = std::move(otherwise);
    }
    return s;
}

// block-if-rest -> lines { "ElseIf" expr "Then" lines } [ "Else" lines ] ( "End" "If" | "EndIf" )
StmtPtr Parser::ifBlock(SourcePos pos, ExprPtr condition)
{
    constexpr TermSet branchEnds = bit(Term::ElseIf) | bit(Term::Else) | bit(Term::EndIf);
    auto root = std::make_unique<IfStmt>(pos);
    root->condition = std::move(condition);
    root->then = lines(current().pos, branchEnds);
    IfStmt* last = root.get();
    while (terminatorAt() == Term::ElseIf) {
        auto branch = std::make_unique<IfStmt>(take().pos);
        try {
            branch->condition = expression();
            expect(Tok::KwThen);
        } catch (const SyntaxError&) {
            skipLine();
        }
        branch->then = lines(current().pos, branchEnds);
        IfStmt* next = branch.get();
        last->otherwise = std::move(branch);
        last = next;
    }
    if (terminatorAt() == Term::Else) {
        SourcePos elsePos = take().pos;
        last->otherwise = lines(elsePos, bit(Term::EndIf));
    }
    expectTerminator(Term::EndIf, "IF");
    return root;
}

// case-items -> item { "," item };  item -> expr [ ( ".." | "To" ) expr ]   (To is an extension)
std::vector<RangeItem> Parser::caseItems()
{
    std::vector<RangeItem> items;
    do {
        RangeItem item;
        item.low = expression();
        if (accept(Tok::DotDot) || accept(Tok::KwTo))
            item.high = expression();
        items.push_back(std::move(item));
    } while (accept(Tok::Comma));
    return items;
}

// select -> "Select" "Case" expr EOL { "Case" case-items ":" lines } [ "Case" "Else" ":" lines ]
//           "End" "Select"          (a missing colon after the label is accepted as an extension)
StmtPtr Parser::selectStatement()
{
    auto s = std::make_unique<CaseStmt>(take().pos);
    try {
        expect(Tok::KwCase);
        s->selector = expression();
        if (!atStatementEnd())
            error("end of line expected");
    } catch (const SyntaxError&) {
        skipLine();
    }
    constexpr TermSet branchEnds = bit(Term::Case) | bit(Term::EndSelect);
    m_terminators.push_back(branchEnds);
    bool reported = false;
    for (;;) {
        if (accept(Tok::EndOfLine) || accept(Tok::Colon))
            continue;
        Term t = terminatorAt();
        bool closes = t != Term::None && t != Term::EndOther && enclosingAccepts(t);
        if (t == Term::Case || at(Tok::End) || closes)
            break;
        if (!reported)
            report("CASE expected");
        reported = true;
        skipLine();
    }
    m_terminators.pop_back();
    while (terminatorAt() == Term::Case) {
        SourcePos pos = take().pos;
        if (accept(Tok::KwElse)) {
            accept(Tok::Colon);
            s->otherwise = lines(pos, bit(Term::EndSelect));
            break;
        }
        CaseBranch branch;
        branch.pos = pos;
        try {
            branch.labels = caseItems();
            accept(Tok::Colon);
        } catch (const SyntaxError&) {
            skipLine();
        }
        branch.body = lines(pos, branchEnds);
        s->branches.push_back(std::move(branch));
    }
    expectTerminator(Term::EndSelect, "SELECT");
    return s;
}

// do -> "Do" [ ( "While" | "Until" ) expr ] lines "Loop" [ ( "Until" | "While" ) expr ]
//   (FastScript has only the post-test form; the pre-test form and a bare Loop are extensions)
StmtPtr Parser::doStatement()
{
    SourcePos pos = take().pos;
    ExprPtr preCondition;
    bool preUntil = false;
    try {
        if (at(Tok::KwWhile) || at(Tok::KwUntil)) {
            preUntil = take().kind == Tok::KwUntil;
            preCondition = expression();
        }
        if (!atStatementEnd())
            error("end of line expected");
    } catch (const SyntaxError&) {
        skipLine();
    }
    m_loops.push_back(LoopKind::Do);
    std::unique_ptr<BlockStmt> body = lines(pos, bit(Term::Loop));
    m_loops.pop_back();
    if (terminatorAt() != Term::Loop) {
        expectTerminator(Term::Loop, "LOOP");
        return body;
    }
    take();
    if (preCondition) {
        if (at(Tok::KwWhile) || at(Tok::KwUntil))
            error("end of line expected");
        auto s = std::make_unique<WhileStmt>(pos);
        if (!preUntil) {
            s->condition = std::move(preCondition);
            s->body = std::move(body);
            return s;
        }
        // Do Until c ... Loop: while True, leave when c holds, then the body.
        auto leave = std::make_unique<IfStmt>(preCondition->pos);
        leave->condition = std::move(preCondition);
        leave->then = std::make_unique<BreakStmt>(leave->pos);
        body->statements.insert(body->statements.begin(), std::move(leave));
        s->condition = alwaysTrue(pos);
        s->body = std::move(body);
        return s;
    }
    if (at(Tok::KwWhile) || at(Tok::KwUntil)) {
        auto s = std::make_unique<RepeatStmt>(pos);
        s->loopWhile = take().kind == Tok::KwWhile;
        s->body = std::move(body);
        s->condition = expression();
        return s;
    }
    auto s = std::make_unique<WhileStmt>(pos);
    s->condition = alwaysTrue(pos);
    s->body = std::move(body);
    return s;
}

// while -> "While" expr lines ( "Wend" | "End" "While" )
StmtPtr Parser::whileStatement()
{
    auto s = std::make_unique<WhileStmt>(take().pos);
    try {
        s->condition = expression();
        if (!atStatementEnd())
            error("end of line expected");
    } catch (const SyntaxError&) {
        skipLine();
    }
    m_loops.push_back(LoopKind::While);
    s->body = lines(s->pos, bit(Term::Wend));
    m_loops.pop_back();
    expectTerminator(Term::Wend, "WHILE");
    return s;
}

// for -> "For" ident "=" expr "To" expr [ "Step" expr ] lines "Next" [ ident ]
//   (a variable after Next is an extension; it must name the loop variable)
StmtPtr Parser::forStatement()
{
    auto s = std::make_unique<ForStmt>(take().pos);
    std::string name;
    try {
        SourcePos namePos = current().pos;
        name = identifier();
        s->variable = common::nameNode(namePos, name);
        expect(Tok::Equal);
        s->from = expression();
        expect(Tok::KwTo);
        s->to = expression();
        // Basic counts with variant arithmetic and an explicit step, 1 by default.
        if (accept(Tok::KwStep))
            s->step = expression();
        else
            s->step = common::integerLiteral(s->pos, 1);
        if (!atStatementEnd())
            error("end of line expected");
    } catch (const SyntaxError&) {
        skipLine();
    }
    m_loops.push_back(LoopKind::For);
    s->body = lines(s->pos, bit(Term::Next));
    m_loops.pop_back();
    if (terminatorAt() != Term::Next) {
        expectTerminator(Term::Next, "NEXT");
        return s;
    }
    take();
    if (at(Tok::Identifier)) {
        if (nameKey(current().text) != nameKey(name))
            error("'" + name + "' expected");
        take();
    }
    return s;
}

// try -> "Try" lines ( "Catch" lines [ "Finally" lines ] | "Finally" lines ) "End" "Try"
//   (Catch followed by Finally is an extension: a try/finally around the try/except)
StmtPtr Parser::tryStatement()
{
    SourcePos pos = take().pos;
    auto s = std::make_unique<TryStmt>(pos);
    s->body = lines(pos, bit(Term::Catch) | bit(Term::Finally) | bit(Term::EndTry));
    Term t = terminatorAt();
    if (t != Term::Catch && t != Term::Finally) {
        report("FINALLY or CATCH expected");
        if (t == Term::EndTry)
            takeTerminator(t);
        return s;
    }
    s->tryKind = t == Term::Catch ? TryKind::Except : TryKind::Finally;
    SourcePos handlerPos = take().pos;
    TermSet ends = bit(Term::EndTry) | (t == Term::Catch ? bit(Term::Finally) : 0);
    s->handler = lines(handlerPos, ends);
    StmtPtr result = std::move(s);
    if (t == Term::Catch && terminatorAt() == Term::Finally) {
        auto outer = std::make_unique<TryStmt>(pos);
        outer->tryKind = TryKind::Finally;
        auto inner = std::make_unique<BlockStmt>(pos);
        inner->statements.push_back(std::move(result));
        outer->body = std::move(inner);
        SourcePos finallyPos = take().pos;
        outer->handler = lines(finallyPos, bit(Term::EndTry));
        result = std::move(outer);
    }
    expectTerminator(Term::EndTry, "TRY");
    return result;
}

// with -> "With" designator lines "End" "With"
StmtPtr Parser::withStatement()
{
    auto s = std::make_unique<WithStmt>(take().pos);
    try {
        s->objects.push_back(designator());
        if (!atStatementEnd())
            error("end of line expected");
    } catch (const SyntaxError&) {
        skipLine();
    }
    s->body = lines(s->pos, bit(Term::EndWith));
    expectTerminator(Term::EndWith, "WITH");
    return s;
}

// exit -> "Exit" [ "Sub" | "Function" | "For" | "Do" | "While" ]
//   (the words after Exit are an extension)
StmtPtr Parser::exitStatement()
{
    SourcePos pos = take().pos;
    auto leaveLoop = [&](LoopKind kind, const char* word) -> StmtPtr {
        SourcePos wordPos = take().pos;
        if (m_loops.empty() || m_loops.back() != kind) {
            bool inside = false;
            for (LoopKind k : m_loops)
                inside = inside || k == kind;
            std::string exit = std::string("Exit ") + word;
            errorAt(wordPos, inside ? exit + " is only supported in the innermost loop; use Break"
                                    : exit + " outside a " + word + " loop");
        }
        return std::make_unique<BreakStmt>(pos);
    };
    switch (current().kind) {
    case Tok::KwSub:
    case Tok::KwFunction: {
        bool function = at(Tok::KwFunction);
        SourcePos wordPos = take().pos;
        if (!m_routine || m_routine->isFunction != function)
            errorAt(wordPos, function ? "Exit Function outside a Function" : "Exit Sub outside a Sub");
        return std::make_unique<ExitStmt>(pos);
    }
    case Tok::KwFor: return leaveLoop(LoopKind::For, "For");
    case Tok::KwDo: return leaveLoop(LoopKind::Do, "Do");
    case Tok::KwWhile: return leaveLoop(LoopKind::While, "While");
    default: return std::make_unique<ExitStmt>(pos);
    }
}

// simple -> term { addop term };  addop -> "+" | "-" | "&" | "Or" | "Xor"
constexpr common::BinaryOperator<Tok> kAddingOperators[] = {
    { Tok::Plus, BinaryOp::Add }, { Tok::Minus, BinaryOp::Subtract }, { Tok::Ampersand, BinaryOp::Concat },
    { Tok::KwOr, BinaryOp::Or },  { Tok::KwXor, BinaryOp::Xor },
};
// term -> factor { mulop factor };  mulop -> "*" | "/" | "\" | "Mod" | "And"
constexpr common::BinaryOperator<Tok> kMultiplyingOperators[] = {
    { Tok::Star, BinaryOp::Multiply }, { Tok::Slash, BinaryOp::Divide }, { Tok::Backslash, BinaryOp::IntDivide },
    { Tok::KwMod, BinaryOp::Modulo },  { Tok::KwAnd, BinaryOp::And },
};

// expr -> simple { relop simple };  relop -> "=" | "<>" | "<" | ">" | "<=" | ">=" | "In" | "Is"
ExprPtr Parser::expression()
{
    Nesting guard(*this, kMaxNesting);
    return binaryLevel(simpleExpression(), common::kRelationalOperators<Tok>, [this] { return simpleExpression(); });
}

ExprPtr Parser::simpleExpression()
{
    return binaryLevel(term(), kAddingOperators, [this] { return term(); });
}

ExprPtr Parser::term()
{
    return binaryLevel(factor(), kMultiplyingOperators, [this] { return factor(); });
}

// factor -> designator | number | string | "(" expr ")" | "Not" factor | "-" factor | "[" items "]"
//         | "New" ident [ "(" args ")" ] | "AddressOf" ident
//   (as in the PascalScript front end, a sign inside an operand sequence, `a * -b`, and a unary
//   "+" are accepted as an extension)
ExprPtr Parser::factor()
{
    Nesting guard(*this, kMaxNesting);
    if (ExprPtr shared = sharedOperand(
            Tok::KwNot, [this] { return expression(); }, [this] { return factor(); }))
        return shared;
    SourcePos pos = current().pos;
    switch (current().kind) {
    case Tok::KwNew: {
        take();
        auto node = std::make_unique<NewExpr>(pos);
        SourcePos classPos = current().pos;
        ExprPtr target = common::nameNode(classPos, identifier());
        if (at(Tok::LParen)) {
            auto call = std::make_unique<CallExpr>(take().pos);
            call->callee = std::move(target);
            call->args = argumentList(Tok::RParen);
            target = std::move(call);
        }
        node->target = std::move(target);
        return node;
    }
    case Tok::KwAddressOf: {
        take();
        return common::addressOfNode(pos, identifier());
    }
    case Tok::Identifier: return designator();
    default: error("Expression expected");
    }
}

// Whether `name` is, at this point of the text, an array the script declared with Dim (or an
// array parameter): a local or parameter of the current routine hides a global of that name.
bool Parser::isDeclaredArray(const std::string& name) const
{
    std::string key = nameKey(name);
    if (m_routine) {
        auto local = m_localNames.find(key);
        if (local != m_localNames.end())
            return local->second;
    }
    auto global = m_globalNames.find(key);
    return global != m_globalNames.end() && global->second;
}

// args -> [ expr { "," expr } ] closing   (after the opening bracket)
std::vector<ExprPtr> Parser::argumentList(Tok closing)
{
    std::vector<ExprPtr> args = commaList(closing, [this] { return expression(); });
    expect(closing);
    return args;
}

// designator -> ident { "." member | "[" expr { "," expr } "]" | "(" [ expr { "," expr } ] ")" }
//   (a member may be spelt like a keyword: sl.Delete(0))
ExprPtr Parser::designator()
{
    SourcePos namePos = current().pos;
    return designatorSuffixes(common::nameNode(namePos, identifier()));
}

// suffixes -> { "." member | "[" expr { "," expr } "]" | "(" [ expr { "," expr } ] ")" }
// Each suffix node takes the position of the designator's first token, where the construct starts.
ExprPtr Parser::designatorSuffixes(ExprPtr node)
{
    const SourcePos pos = node->pos;
    for (;;) {
        if (accept(Tok::Dot)) {
            auto member = std::make_unique<MemberExpr>(pos);
            member->memberPos = current().pos;
            if (at(Tok::Identifier) || (current().kind >= Tok::KwAddressOf && !current().text.empty()))
                member->member = take().text;
            else
                error("Identifier expected");
            member->object = std::move(node);
            node = std::move(member);
        } else if (accept(Tok::LBracket)) {
            Nesting guard(*this, kMaxNesting);
            auto index = std::make_unique<IndexExpr>(pos);
            index->base = std::move(node);
            if (at(Tok::RBracket))
                error("Expression expected");
            index->indices = argumentList(Tok::RBracket);
            node = std::move(index);
        } else if (node->kind == ExprKind::Name && at(Tok::LParen)
                   && isDeclaredArray(static_cast<const NameExpr&>(*node).name)) {
            // Extension: a(i) on an array the script declared means a[i].
            Nesting guard(*this, kMaxNesting);
            take();
            auto index = std::make_unique<IndexExpr>(pos);
            index->base = std::move(node);
            if (at(Tok::RParen))
                error("Expression expected");
            index->indices = argumentList(Tok::RParen);
            node = std::move(index);
        } else if (accept(Tok::LParen)) {
            Nesting guard(*this, kMaxNesting);
            auto call = std::make_unique<CallExpr>(pos);
            call->callee = std::move(node);
            call->args = argumentList(Tok::RParen);
            node = std::move(call);
        } else {
            return node;
        }
    }
}

// standalone -> { EOL } expr { EOL } end-of-text   (the editor's "=" evaluation)
ExprPtr Parser::standaloneExpression()
{
    try {
        while (accept(Tok::EndOfLine)) { }
        ExprPtr e = expression();
        while (accept(Tok::EndOfLine)) { }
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

} // namespace kestrelon::engine::basic
