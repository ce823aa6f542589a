/*
 * Builds small expression nodes, each allocated at a source position and returned as an owning
 * ast::ExprPtr. A parser calls a builder directly or passes a taken token to literalFromToken,
 * which picks the builder from the token's kind. Strings and child nodes are moved in, so the
 * caller's copies are used up.
 */
#pragma once
// Literal and other small nodes as every parser builds them.

#include "engine/ast/Ast.h"
#include "engine/frontends/common/Token.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace kestrelon::engine::common {

// `literal` tells which value field counts, so the two are set together; the other value fields
// keep their defaults.
inline ast::ExprPtr integerLiteral(ast::SourcePos pos, std::int64_t value)
{
    auto node = std::make_unique<ast::LiteralExpr>(pos);
    node->literal = ast::LiteralKind::Integer;
    node->integer = value;
    return node;
}

inline ast::ExprPtr realLiteral(ast::SourcePos pos, double value)
{
    auto node = std::make_unique<ast::LiteralExpr>(pos);
    node->literal = ast::LiteralKind::Real;
    node->real = value;
    return node;
}

inline ast::ExprPtr stringLiteral(ast::SourcePos pos, std::string text)
{
    auto node = std::make_unique<ast::LiteralExpr>(pos);
    node->literal = ast::LiteralKind::String;
    node->text = std::move(text);
    return node;
}

inline ast::ExprPtr nameNode(ast::SourcePos pos, std::string name)
{
    auto node = std::make_unique<ast::NameExpr>(pos);
    node->name = std::move(name);
    return node;
}

// Takes over `operand`, leaving the caller's pointer null. Nothing is folded: -5 stays a Negate
// node above the literal 5.
inline ast::ExprPtr unaryNode(ast::SourcePos pos, ast::UnaryOp op, ast::ExprPtr operand)
{
    auto node = std::make_unique<ast::UnaryExpr>(pos);
    node->op = op;
    node->operand = std::move(operand);
    return node;
}

// @F, &F, AddressOf F
inline ast::ExprPtr addressOfNode(ast::SourcePos pos, std::string name)
{
    auto node = std::make_unique<ast::AddressOfExpr>(pos);
    node->name = std::move(name);
    return node;
}

// The literal node of an Integer, Real or String token (any other kind gives null).
template <typename Kind>
ast::ExprPtr literalFromToken(Token<Kind>&& token)
{
    // Only the String case moves anything out of the token; with a null result the token is still
    // intact.
    switch (token.kind) {
    case Kind::Integer: return integerLiteral(token.pos, token.integer);
    case Kind::Real: return realLiteral(token.pos, token.real);
    case Kind::String: return stringLiteral(token.pos, std::move(token.text));
    default: return nullptr;
    }
}

} // namespace kestrelon::engine::common
