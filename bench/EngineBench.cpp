// Script engine speed, each workload the same program as its Lua 5.4 twin in bench/lua/ (run
// those with `time lua5.4 bench/lua/<name>.lua` to compare):
//   NumericLoop     5,000,000 iterations of integer mod/add and real multiply/add (main block)
//   FunctionCalls   recursive Fibonacci of 30 (1.6 million calls of a script function)
//   StringBuilding  a text grown by IntToStr pieces 50,000 times
//   ArrayAccess     10,000 passes of reading and writing a 1000-element array
//   HostCalls       1,000,000 calls of a host function with defaults (the trading scripts' Get)
// Compilation happens outside the timed loop; each iteration is one run of the compiled script.
//   Compile         one compilation (parse, code, the second code with line hooks) of a program
//                   of 200 routines with loops, case, in, try/finally and host calls (no Lua twin)

#include "engine/host/ScriptInstance.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

using namespace kestrelon::engine;

GlobalScope& benchScope()
{
    static GlobalScope* scope = [] {
        auto* s = new GlobalScope;
        (void)s->addFunction("function Get(Param: integer = 6; CandlesCnt: integer = 1): real", "Special", "Get",
                             [](CallContext& c) { return Value(static_cast<double>(c.arg(0).rawInteger()) * 0.25); });
        return s;
    }();
    return *scope;
}

void runScript(benchmark::State& state, const char* text)
{
    ScriptInstance script(benchScope());
    script.setText(text);
    if (!script.compile())
        throw std::runtime_error(script.firstError().message);
    for (auto _ : state) {
        RunResult r = script.run();
        if (!r.ok())
            throw std::runtime_error(r.message);
    }
}

void NumericLoop(benchmark::State& state)
{
    runScript(state, R"(var i, s: integer; x: real;
begin
  s := 0; x := 0;
  for i := 1 to 5000000 do begin
    s := s + i mod 7;
    x := x + i * 0.5;
  end;
end.)");
}
BENCHMARK(NumericLoop)->Unit(benchmark::kMillisecond);

void FunctionCalls(benchmark::State& state)
{
    runScript(state, R"(function Fib(n: integer): integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;
var r: integer;
begin
  r := Fib(30);
end.)");
}
BENCHMARK(FunctionCalls)->Unit(benchmark::kMillisecond);

void StringBuilding(benchmark::State& state)
{
    runScript(state, R"(var i: integer; s: string;
begin
  s := '';
  for i := 1 to 50000 do s := s + IntToStr(i mod 10);
end.)");
}
BENCHMARK(StringBuilding)->Unit(benchmark::kMillisecond);

void ArrayAccess(benchmark::State& state)
{
    runScript(state, R"(var a: array[0..999] of integer; i, k, s: integer;
begin
  for i := 0 to 999 do a[i] := i;
  s := 0;
  for k := 1 to 10000 do
    for i := 0 to 999 do begin
      s := s + a[i];
      a[i] := s mod 1000;
    end;
end.)");
}
BENCHMARK(ArrayAccess)->Unit(benchmark::kMillisecond);

void HostCalls(benchmark::State& state)
{
    runScript(state, R"(var i: integer; x: real;
begin
  x := 0;
  for i := 1 to 1000000 do x := x + Get(4);
end.)");
}
BENCHMARK(HostCalls)->Unit(benchmark::kMillisecond);

std::string largeProgram()
{
    std::string text = "var g: integer; r: real;\n";
    const int routines = 200;
    for (int k = 0; k < routines; ++k) {
        text += "function F" + std::to_string(k) + "(x: integer; y: real = 1.5): real;\n";
        text += R"(var i, n: integer;
begin
  n := 0;
  for i := 1 to x do begin
    case i mod 5 of
      0: n := n + 1;
      1, 2..3: n := n - 1;
    else
      n := n * 2;
    end;
    if (n > 10) and (i < 100) or (n = 3) then continue;
    if n in [4, 6..8] then break;
  end;
  try
    Result := n * y + Get(6) + Get;
  finally
    g := g + 1;
  end;
end;
)";
    }
    text += "begin\n";
    for (int k = 0; k < routines; ++k)
        text += "  r := r + F" + std::to_string(k) + "(" + std::to_string(k) + ");\n";
    return text + "end.";
}

void Compile(benchmark::State& state)
{
    ScriptInstance script(benchScope());
    script.setText(largeProgram());
    for (auto _ : state) {
        if (!script.compile())
            throw std::runtime_error(script.firstError().message);
    }
}
BENCHMARK(Compile)->Unit(benchmark::kMillisecond);

} // namespace
