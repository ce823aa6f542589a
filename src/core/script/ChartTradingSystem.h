#pragma once
// The trading system of a chart between its file form and the chart: a TradingSystemDocument
// (script, syntax, layer count, candle coding, signal map, loading limit, external parameters)
// goes onto the chart and its script engine instance, and comes back from them for a save. The
// chart's engine instance is compiled for CompileTS through ChartScriptCompiler.
//
// The external-parameter table itself stays with the document (the chart holds the working values
// the script sees and the journal's parameter text, both refreshed by applyTradingSystem and
// publishParameters).

#include "core/script/TradingSystemFile.h"

namespace kestrelon::core {

class Chart;
class Workbench;

// The document onto the chart: a ScriptTradingSystem with the script and syntax (created when the
// chart has none), LayersCount, coding, signal map, LoadCandles and the parameters' working values.
void applyTradingSystem(Chart& chart, const TradingSystemDocument& document);
// The chart's current script, syntax and settings into the document (file name, parameters,
// encoding and flags stay as they are).
void collectTradingSystem(const Chart& chart, TradingSystemDocument& document);

// CompileTS's engine side for a chart of a workbench.
class ChartScriptCompiler final : public TradingSystemCompiler {
public:
    ChartScriptCompiler(Workbench& workbench, Chart& chart) : m_workbench(workbench), m_chart(chart) { }
    void clear() override;
    std::optional<CompileError> compile(const std::vector<std::string>& script, std::string_view syntaxType,
                                        const LayersArray& layers) override;

private:
    Workbench& m_workbench;
    Chart& m_chart;
};

} // namespace kestrelon::core
