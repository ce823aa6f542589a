#pragma once
// The trading system as the execution step sees it: one narrow interface.
//
// A chart owns at most one TradingSystem. Before every run the step hands it the script variables
// (writeVariables, in the order the script interface publishes them); run() executes the system
// once for the current candle; afterwards the step reads back Terminate, Layers, CandleColor and
// SetLot, in that order. While it runs, the system reaches the program only through the
// Dealer it is given (orders, lots, account, log, ...); calls that change a published
// variable at once (ChangeAccount, SingleCourse_ON) tell the system through updateVariable.
//
// Failures:
//  - a system that did not compile reports compileError(); the step then logs it and never runs it;
//  - a run-time error comes back from run() as an Error whose message is the error text;
//  - a value that does not convert on read-back (SetLot := 'abc') comes back as an Error; the
//    step reports it as a general error and stops the run.
//
// The script host implements this with the script engine; tests and benchmarks implement it with
// small systems written in C++.

#include "core/common/Result.h"
#include "core/trading/Layers.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrelon::core {

class Dealer;

// One external parameter of the trading system: its name and working value (0 when the value
// text was no number).
struct ExternalParameter {
    std::string_view name;
    double value = 0.0;
};

// The variables written before each run, in publication order. Texts are views into the chart and
// workbench, valid for the duration of writeVariables. When there is no open position the eight
// position values are 0 (the host writes them as small integers, value kind byte).
struct ScriptVariables {
    bool terminate = false;
    bool singleCourse = false;
    double startAccount = 0.0;
    std::string_view lotParam;
    std::int32_t minLot = 0;
    std::int32_t maxLot = 0;
    std::string_view currency; // "Currency_"
    std::string_view period;
    std::int32_t minCandle = 0;
    std::int32_t cnt = 0;
    std::string_view prevState;
    double prevItems = 0.0;
    double prevProfit = 0.0;
    std::int64_t openLot = 0;
    double openDate = 0.0;
    double carryDate = 0.0;
    double openTime = 0.0;
    double carryTime = 0.0;
    double openRate = 0.0;
    double carryRate = 0.0;
    double todayProfit = 0.0;
    double posProfit = 0.0;
    std::int32_t num = 0;
    double account = 0.0;
    double removal = 0.0;
    double payment = 0.0;
    double pipsProfit = 0.0;
    double usdProfit = 0.0;
    double percProfit = 0.0;
    double pipsMIDD = 0.0;
    double usdMIDD = 0.0;
    double percMIDD = 0.0;
    double pf = 0.0;
    double dpf = 0.0;
    double fv = 0.0;
    std::int64_t setLot = 0;
    // Layers: the workbench's array, rates of layers 1..layersCount already 0.
    std::int32_t layersCount = 0;
    std::int8_t candleColor = -1;
    std::span<const ExternalParameter> parameters; // written last: may override a name above
};

// A compile error as the engine reports it: its position text ("12:5") and message.
struct CompileError {
    std::string position;
    std::string message;
};

// The text the program shows for it: "Ошибка компиляции в " + position + " - " + message.
inline std::string compileErrorText(const CompileError& error)
{
    return "Ошибка компиляции в " + error.position + " - " + error.message;
}

class TradingSystem {
public:
    virtual ~TradingSystem() = default;

    // Lines of the system's text (a text of fewer than 4 lines is no trading system: a loop then
    // jumps to the last candle without running anything).
    virtual int lineCount() const = 0;
    // The error of the last compilation, or nullptr when it compiled.
    virtual const CompileError* compileError() const = 0;

    // AddVariablesToScript: publish the variables; layers is the workbench's Layers array.
    virtual void writeVariables(const ScriptVariables& variables, const LayersArray& layers) = 0;
    // Run once. A run-time error comes back as its message.
    virtual Result<void> run(Dealer& dealer) = 0;
    // A call changed a published variable during the run (Account, Payment, Removal, SingleCourse).
    virtual void updateVariable(std::string_view name, double value) { (void)name, (void)value; }
    virtual void updateVariable(std::string_view name, bool value) { (void)name, (void)value; }

    // Read-back after the run, in this order. A name the system does not know reads as empty:
    // false, the layers unchanged, -1, 0.
    virtual Result<bool> readTerminate() = 0;
    // Replaces layers with the system's Layers value.
    virtual Result<void> readLayers(LayersArray& layers) = 0;
    virtual Result<double> readCandleColor() = 0;
    virtual Result<std::int64_t> readSetLot() = 0;

    // Ends the run in progress, if any, as soon as possible with a run-time error (the message of
    // an interrupted script run). Thread-safe; without a run in progress it does nothing.
    virtual void interrupt() { }
};

} // namespace kestrelon::core
