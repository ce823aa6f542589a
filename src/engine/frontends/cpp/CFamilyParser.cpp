/*
 * Builds the syntax tree for the expressions and shared statements of both dialects by recursive
 * descent. Operator precedence lies in the call chain: expression() calls simpleExpression(), that
 * calls term(), and that calls factor(), which comes back to expression() for nested parts.
 * Statement methods call the virtual statement(), which a derived parser supplies and through
 * which nested statements are reached. A syntax error unwinds as an exception to block(), which
 * resynchronises and goes on, or to standaloneExpression(), which gives up. One depth counter,
 * raised and released by guard objects, bounds the recursion and the height of the tree.
 */
#include "engine/frontends/cpp/CFamilyParser.h"

#include "engine/frontends/common/LiteralNodes.h"

#include "engine/vm/Value.h"

namespace kestrelon::engine::cpp {

using namespace kestrelon::engine::ast;

CFamilyParser::CFamilyParser(std::u32string_view source, Dialect dialect)
    // After the end or a lexical error the lexer is not asked again: the error token stays.
    : TokenStream(CFamilyLexer(source, dialect), common::StickyEnd::Yes), m_dialect(dialect)
{
}

CFamilyParser::DepthGuard::DepthGuard(CFamilyParser& p, int n) : parser(p), units(n)
{
    // The order matters: when a constructor throws, its destructor does not run, so units added
    // before the check would never be given back.
    if (parser.m_depth + units > kMaxDepth)
        parser.error("Nesting too deep"); // throws before the units are counted
    parser.m_depth += units;
}

void CFamilyParser::ChainGuard::deepen()
{
    // Here the guard already exists and its destructor will run, so units is raised before the
    // check; an error then still releases exactly what was added.
    ++units;
    if (++parser.m_depth > kMaxDepth)
        parser.error("Expression too complex");
}

// Serves both dialects: `var`, `function`, `with` and `import` are never produced by the C++Script
// lexer, nor `exit` by the JScript one. Names are not listed, so recovery does not stop at a
// statement that begins with an identifier.
bool CFamilyParser::startsStatement(Tok kind) const
{
    switch (kind) {
    case Tok::LBrace:
    case Tok::KwIf:
    case Tok::KwSwitch:
    case Tok::KwWhile:
    case Tok::KwDo:
    case Tok::KwFor:
    case Tok::KwTry:
    case Tok::KwReturn:
    case Tok::KwBreak:
    case Tok::KwContinue:
    case Tok::KwDelete:
    case Tok::KwExit:
    case Tok::KwVar:
    case Tok::KwFunction:
    case Tok::KwWith:
    case Tok::KwImport: return true;
    default: return false;
    }
}

void CFamilyParser::synchronize()
{
    int skipped = 0;
    while (!at(Tok::End) && !at(Tok::Error)) {
        if (at(Tok::Semicolon)) {
            take();
            return;
        }
        // The brace is left for the enclosing block(), which needs it to end its own loop.
        if (at(Tok::RBrace))
            return;
        // The failing token may itself be a statement keyword. Stopping on it at once would make
        // the caller fail again at the same place, so at least one token has to go first.
        if (skipped > 0 && startsStatement(current().kind))
            return;
        take();
        ++skipped;
    }
}

// Lists the tokens with which factor() can begin; an operand form added there belongs here too.
bool CFamilyParser::startsExpression(Tok kind) const
{
    switch (kind) {
    case Tok::Identifier:
    case Tok::Integer:
    case Tok::Real:
    case Tok::String:
    case Tok::LParen:
    case Tok::LBracket:
    case Tok::Bang:
    case Tok::Minus:
    case Tok::Plus:
    case Tok::Amp:
    case Tok::KwNew: return true;
    default: return false;
    }
}

// simple -> term { addop term };  addop -> "+" | "-" | "||" | "^"
constexpr common::BinaryOperator<Tok> kAddingOperators[] = {
    { Tok::Plus, BinaryOp::Add },
    { Tok::Minus, BinaryOp::Subtract },
    { Tok::OrOr, BinaryOp::Or },
    { Tok::Caret, BinaryOp::Xor },
};
// term -> factor { mulop factor };  mulop -> "*" | "/" | "div" | "%" | "&&" | "<<" | ">>"
constexpr common::BinaryOperator<Tok> kMultiplyingOperators[] = {
    { Tok::Star, BinaryOp::Multiply },  { Tok::Slash, BinaryOp::Divide }, { Tok::KwDiv, BinaryOp::IntDivide },
    { Tok::Percent, BinaryOp::Modulo }, { Tok::AndAnd, BinaryOp::And },   { Tok::Shl, BinaryOp::Shl },
    { Tok::Shr, BinaryOp::Shr },
};

// expr -> simple { relop simple };  relop -> "==" | "!=" | "<" | ">" | "<=" | ">=" | "in" | "is"
ExprPtr CFamilyParser::expression()
{
    // Each pair of parentheses costs two units, one here and one in factor(), so the nesting limit
    // is reached with roughly half of kMaxDepth pairs.
    DepthGuard guard(*this);
    ExprPtr left = simpleExpression();
    // Created after the left operand is parsed: the operators inside that operand were counted and
    // released by its own guards.
    ChainGuard chain(*this);
    return binaryLevel(
        std::move(left), common::kRelationalOperators<Tok>, [this] { return simpleExpression(); },
        [&chain] { chain.deepen(); });
}

ExprPtr CFamilyParser::simpleExpression()
{
    ExprPtr left = term();
    ChainGuard chain(*this);
    return binaryLevel(
        std::move(left), kAddingOperators, [this] { return term(); }, [&chain] { chain.deepen(); });
}

ExprPtr CFamilyParser::term()
{
    ExprPtr left = factor();
    ChainGuard chain(*this);
    return binaryLevel(
        std::move(left), kMultiplyingOperators, [this] { return factor(); }, [&chain] { chain.deepen(); });
}

// factor -> designator | number | string | "(" expr ")" | "!" factor | "-" factor | "+" factor
//         | "[" items "]" | "new" ident [ "(" args ")" ] | "&" ident
ExprPtr CFamilyParser::factor()
{
    // Needed besides the guard in expression(), because prefix operators such as `!!!x` recurse
    // through factor() alone.
    DepthGuard guard(*this);
    // Literals, parentheses and prefix operators are common to the frontends. A null result means
    // that the current token begins none of them.
    if (ExprPtr shared = sharedOperand(
            Tok::Bang, [this] { return expression(); }, [this] { return factor(); }))
        return shared;
    SourcePos pos = current().pos;
    switch (current().kind) {
    case Tok::KwNew: return newExpression();
    case Tok::Amp: {
        take();
        // Takes a single name, not a designator: after `&a.b` the `.b` is left unread.
        return common::addressOfNode(pos, identifier());
    }
    case Tok::Identifier: return designator();
    default: error("Expression expected");
    }
}

// new -> "new" ident [ "(" [ expr { "," expr } ] ")" ]
ExprPtr CFamilyParser::newExpression()
{
    // The caller has seen `new`, so it is taken unchecked. `new T(1)` gets a CallExpr on T as its
    // target, plain `new T` just the NameExpr. No selectors are read after it.
    auto node = std::make_unique<NewExpr>(take().pos);
    auto name = std::make_unique<NameExpr>(current().pos);
    name->name = identifier();
    if (at(Tok::LParen)) {
        auto call = std::make_unique<CallExpr>(take().pos);
        call->callee = std::move(name);
        call->args = expressionList(Tok::RParen);
        expect(Tok::RParen);
        node->target = std::move(call);
    } else {
        node->target = std::move(name);
    }
    return node;
}

std::vector<ExprPtr> CFamilyParser::expressionList(Tok terminator)
{
    // The terminator is not consumed; callers follow up with expect().
    return commaList(terminator, [this] { return expression(); });
}

// items -> item { "," item };  item -> expr [ ".." expr ]
std::vector<RangeItem> CFamilyParser::rangeItems(Tok terminator)
{
    return rangeList(terminator, [this] { return expression(); });
}

// designator -> ident { "." ident | "[" expr { "," expr } "]" | "(" [ expr { "," expr } ] ")" }
//   C++Script: consecutive index lists a[i][j] form one index a[i, j]; JScript: nested indices.
ExprPtr CFamilyParser::designator()
{
    auto name = std::make_unique<NameExpr>(current().pos);
    name->name = identifier();
    return selectors(std::move(name));
}

// selectors -> { "." ident | "[" expr { "," expr } "]" | "(" [ expr { "," expr } ] ")" }
ExprPtr CFamilyParser::selectors(ExprPtr node)
{
    // One guard spans the whole chain, as `a.b(1).c` puts three nodes on top of each other.
    ChainGuard chain(*this);
    for (;;) {
        SourcePos pos = current().pos;
        if (accept(Tok::Dot)) {
            chain.deepen();
            auto member = std::make_unique<MemberExpr>(pos);
            member->memberPos = current().pos;
            member->member = identifier();
            // The node built so far moves into the new one before node is replaced, so the last
            // selector ends up at the root: in `a.b.c` the member c holds `a.b` as its object.
            member->object = std::move(node);
            node = std::move(member);
        } else if (accept(Tok::LBracket)) {
            chain.deepen();
            auto index = std::make_unique<IndexExpr>(pos);
            index->base = std::move(node);
            for (;;) {
                do {
                    index->indices.push_back(expression());
                } while (accept(Tok::Comma));
                expect(Tok::RBracket);
                // In C++Script a directly following '[' continues the same node: `a[1, 2][3]`
                // gives one IndexExpr with the indices 1, 2, 3. In JScript the loop ends here and
                // the outer loop wraps the node in a second IndexExpr.
                if (m_dialect != Dialect::CppScript || !accept(Tok::LBracket))
                    break;
            }
            node = std::move(index);
        } else if (accept(Tok::LParen)) {
            chain.deepen();
            auto call = std::make_unique<CallExpr>(pos);
            call->callee = std::move(node);
            call->args = expressionList(Tok::RParen);
            expect(Tok::RParen);
            node = std::move(call);
        } else {
            return node;
        }
    }
}

bool CFamilyParser::isAssignOperator(Tok kind)
{
    return kind == Tok::Assign || kind == Tok::PlusAssign || kind == Tok::MinusAssign || kind == Tok::StarAssign
           || kind == Tok::SlashAssign;
}

AssignOp CFamilyParser::assignOperator(Tok kind)
{
    switch (kind) {
    case Tok::PlusAssign: return AssignOp::Add;
    case Tok::MinusAssign: return AssignOp::Subtract;
    case Tok::StarAssign: return AssignOp::Multiply;
    case Tok::SlashAssign: return AssignOp::Divide;
    // Plain '=' lands here, but so would any other kind; check with isAssignOperator() first.
    default: return AssignOp::Assign;
    }
}

// assignment -> designator assign-op expr | designator "++" | designator "--" | designator
//   assign-op -> "=" | "+=" | "-=" | "*=" | "/="; i++ means i += 1 (statements only, postfix only)
StmtPtr CFamilyParser::assignmentOrCall(ExprPtr target, SourcePos pos)
{
    if (isAssignOperator(current().kind)) {
        auto assign = std::make_unique<AssignStmt>(pos);
        assign->op = assignOperator(take().kind);
        assign->target = std::move(target);
        // Assignment is not an expression, so `a = b = c` stops before the second '='.
        assign->value = expression();
        return assign;
    }
    if (at(Tok::PlusPlus) || at(Tok::MinusMinus)) {
        Token op = take();
        auto assign = std::make_unique<AssignStmt>(pos);
        assign->op = op.kind == Tok::PlusPlus ? AssignOp::Add : AssignOp::Subtract;
        assign->target = std::move(target);
        // `i--` becomes a Subtract assignment with the literal 1, placed at the operator so that
        // messages about it point there.
        assign->value = common::integerLiteral(op.pos, 1);
        return assign;
    }
    // Whatever is not an assignment is kept as an expression statement, a bare name as well as a
    // call.
    auto call = std::make_unique<ExprStmt>(pos);
    call->expr = std::move(target);
    return call;
}

// delete -> "delete" designator
//   `delete (` cannot start that statement, so `delete(s, 2, 1)` / `Delete(s, 2, 1)` is taken as
//   a call of the library routine Delete (an extension: in JScript `Delete` is the keyword too).
StmtPtr CFamilyParser::deleteStatement()
{
    Token keyword = take();
    if (at(Tok::LParen)) {
        // Rebuilds the keyword as a name and lets selectors() read the argument list, so the
        // statement takes the same path as any other call.
        auto name = std::make_unique<NameExpr>(keyword.pos);
        name->name = keyword.text;
        return assignmentOrCall(selectors(std::move(name)), keyword.pos);
    }
    auto s = std::make_unique<DeleteStmt>(keyword.pos);
    s->object = designator();
    return s;
}

// Gives the owner of a body exactly one statement, whatever statement() yields: none becomes an
// EmptyStmt, one is passed on as it is, several are grouped in a BlockStmt.
StmtPtr CFamilyParser::singleStatement()
{
    SourcePos pos = current().pos;
    std::vector<StmtPtr> parts;
    statement(parts);
    if (parts.size() == 1)
        return std::move(parts.front());
    if (parts.empty())
        return std::make_unique<EmptyStmt>(pos);
    auto group = std::make_unique<BlockStmt>(pos);
    group->statements = std::move(parts);
    return group;
}

// block -> "{" { stmt } "}"
std::unique_ptr<BlockStmt> CFamilyParser::block(SourcePos* endPos)
{
    DepthGuard guard(*this);
    auto result = std::make_unique<BlockStmt>(expect(Tok::LBrace).pos);
    while (!at(Tok::RBrace) && !at(Tok::End)) {
        // Leaves the loop by exception once the error limit is reached, instead of recovering
        // again.
        if (tooManyErrors())
            throw SyntaxError {};
        SourcePos before = current().pos;
        try {
            // Appends straight to the block, so statements completed before an error stay in it.
            statement(result->statements);
        } catch (const SyntaxError&) {
            // Neither the end nor an error token can be skipped, since the stream keeps returning
            // it. Recovery would make no progress, so the error goes on to the caller.
            if (at(Tok::End) || at(Tok::Error))
                throw;
            synchronize();
            if (samePos(before, current().pos) && !at(Tok::RBrace))
                take();
        }
    }
    // Read before expect() consumes the brace, so the caller gets the position of the '}' itself.
    if (endPos)
        *endPos = current().pos;
    expect(Tok::RBrace);
    return result;
}

// paren -> "(" expr ")"
ExprPtr CFamilyParser::parenthesised()
{
    return inParentheses([this] { return expression(); });
}

// if -> "if" "(" expr ")" stmt [ "else" stmt ]
StmtPtr CFamilyParser::ifStatement()
{
    DepthGuard guard(*this);
    auto s = std::make_unique<IfStmt>(take().pos);
    s->condition = parenthesised();
    s->then = singleStatement();
    // The inner statement is complete before `else` is looked for, so an `else` belongs to the
    // nearest `if`. Without one, otherwise stays null. Every further `else if` nests one level
    // deeper and counts toward kMaxDepth.
    if (accept(Tok::KwElse))
        s->otherwise = singleStatement();
    return s;
}

// while -> "while" "(" expr ")" stmt
StmtPtr CFamilyParser::whileStatement()
{
    DepthGuard guard(*this);
    auto s = std::make_unique<WhileStmt>(take().pos);
    s->condition = parenthesised();
    s->body = singleStatement();
    return s;
}

// switch -> "switch" "(" expr ")" "{" { "case" items ":" case-body } [ "default" ":" case-body ] "}"
//   No fall-through: the first matching case runs its body. Labels of a case with an empty body
//   join the next case (`case 1: case 2: s;`), as stacked labels do in C.
StmtPtr CFamilyParser::switchStatement()
{
    DepthGuard guard(*this);
    auto s = std::make_unique<CaseStmt>(take().pos);
    s->selector = parenthesised();
    expect(Tok::LBrace);
    // Holds the labels of cases still waiting for a body, and pendingPos the place of the first of
    // them. For `case 1: case 2: s;` the first round leaves 1 here, the second adds 2, and one
    // branch with both labels is made at the position of `case 1`.
    std::vector<RangeItem> pending;
    SourcePos pendingPos;
    while (!at(Tok::RBrace)) {
        SourcePos pos = current().pos;
        if (accept(Tok::KwCase)) {
            std::vector<RangeItem> labels = rangeItems(Tok::Colon);
            if (labels.empty())
                error("Expression expected");
            expect(Tok::Colon);
            if (pending.empty())
                pendingPos = pos;
            for (RangeItem& item : labels)
                pending.push_back(std::move(item));
            StmtPtr body = caseBody();
            // Labels are carried over only when another `case` follows. An empty case before
            // `default` or '}' gets a branch of its own that does nothing.
            if (!body && at(Tok::KwCase))
                continue;
            CaseBranch branch;
            branch.pos = pendingPos;
            branch.labels = std::move(pending);
            // A moved-from vector has no guaranteed content, and the test for the first pending
            // label needs it to be empty.
            pending.clear();
            branch.body = body ? std::move(body) : std::make_unique<EmptyStmt>(current().pos);
            s->branches.push_back(std::move(branch));
        } else if (accept(Tok::KwDefault)) {
            if (s->otherwise)
                errorAt(pos, "CASE expected");
            expect(Tok::Colon);
            pending.clear();
            StmtPtr body = caseBody();
            s->otherwise = body ? std::move(body) : std::make_unique<EmptyStmt>(current().pos);
        } else {
            error(at(Tok::End) ? "} expected" : "CASE expected");
        }
    }
    if (!pending.empty()) {
        CaseBranch branch;
        branch.pos = pendingPos;
        branch.labels = std::move(pending);
        branch.body = std::make_unique<EmptyStmt>(current().pos);
        s->branches.push_back(std::move(branch));
    }
    expect(Tok::RBrace);
    return s;
}

// case-body -> { stmt }   up to the next "case", "default" or "}".
//   FastScript takes exactly one statement; a C-style list (an extension) is accepted, and a
//   `break` at its top level ends the case (what follows it up to the next label is dead code).
//   A `break` inside braces keeps FastScript's meaning: it leaves the enclosing loop.
//   Returns null for an empty body.
StmtPtr CFamilyParser::caseBody()
{
    SourcePos pos = current().pos;
    std::vector<StmtPtr> parts;
    // Set by the first top-level `break`. Later statements are still parsed, so their syntax
    // errors are reported, but they are not kept.
    bool ended = false;
    while (!at(Tok::KwCase) && !at(Tok::KwDefault) && !at(Tok::RBrace) && !at(Tok::End)) {
        std::vector<StmtPtr> next;
        statement(next);
        for (StmtPtr& part : next) {
            if (!ended && part->kind == StmtKind::Break)
                ended = true;
            else if (!ended)
                parts.push_back(std::move(part));
        }
    }
    // `case 1: break;` must not look like an empty case, or its label would join the next one. It
    // returns an EmptyStmt; null is kept for a body with no statements.
    if (parts.empty())
        return ended ? std::make_unique<EmptyStmt>(pos) : nullptr;
    if (parts.size() == 1)
        return std::move(parts.front());
    auto group = std::make_unique<BlockStmt>(pos);
    group->statements = std::move(parts);
    return group;
}

bool CFamilyParser::isWord(const Token& token, std::string_view word) const
{
    if (token.kind != Tok::Identifier)
        return false;
    // For JScript the text is folded before the comparison, so word must be given in folded form:
    // `Catch` matches "catch" there, but not in C++Script.
    return m_dialect == Dialect::CppScript ? token.text == word : nameKey(token.text) == word;
}

// catch -> "catch" [ "(" { token } ")" ]
bool CFamilyParser::acceptCatch(Token* bound)
{
    if (!isWord(current(), "catch"))
        return false;
    take();
    if (accept(Tok::LParen)) {
        // One token of lookahead tells `(E)` from longer contents. In every other case bound is
        // left untouched, so the caller should start with a value it can recognise as unset.
        if (bound && at(Tok::Identifier) && lookahead().kind == Tok::RParen) {
            *bound = take();
            take();
            return true;
        }
        // The contents are skipped, counting parentheses. For `(a(b))` depth goes 1, 2, 1, 0, and
        // the take() at the end of the last round consumes the closing parenthesis.
        int depth = 1;
        while (depth > 0) {
            if (at(Tok::End) || at(Tok::Error))
                error(") expected");
            if (at(Tok::LParen))
                ++depth;
            else if (at(Tok::RParen))
                --depth;
            take();
        }
    }
    return true;
}

ExprPtr CFamilyParser::standaloneExpression()
{
    try {
        ExprPtr e = expression();
        accept(Tok::Semicolon);
        // Makes trailing text an error: in `1; 2` the semicolon is accepted, the 2 is not.
        if (!at(Tok::End))
            error("end of text expected");
        return e;
    } catch (const SyntaxError&) {
        // The exception stops here, so callers test for null; the message was recorded before the
        // throw.
        return nullptr;
    }
}

} // namespace kestrelon::engine::cpp
