// Compile once, evaluate many: stored expressions on one record.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/dates.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/fields.h"
#include "platform/xbase/functions.h"
#include "platform/xbase/memvar.h"

using namespace pyx::xb;

namespace {

// Times stored expressions against one in-memory record and, separately, the cost of compiling
// them. A benchmark installs a BenchRecord as the field provider, prepares its expression once
// before the loop and only evaluates inside it. Field names reach the record through find(), which
// compares them here with ASCII letters folded, so "Datum" in an expression finds DATUM. The
// record lives on the benchmark's stack, so the provider is reset to null before it goes out of
// scope.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

// One record of the user table, found by name as a table engine would.
class BenchRecord : public FieldProvider {
public:
    BenchRecord() {
        std::string name = "Meier";
        name.resize(20, ' ');
        std::string first = "Hans";
        first.resize(15, ' ');
        fields_ = {{"ID", Value("AB12")},       {"B", Value::number(7, 4, 0)},
                   {"G", Value("0000001234")},  {"NAME", Value(name)},
                   {"VORNAME", Value(first)},   {"DATUM", Value(makeDate(2024, 3, 5))},
                   {"START", Value("0800")},    {"RELIGION", Value("RK")},
                   {"REIHUNG", Value("05")},    {"AKTIV", Value(true)}};
    }
    bool hasField(std::string_view alias, std::string_view name) override { return find(alias, name); }
    // The value is copied out, so the copy is part of the time measured; when the field is
    // unknown, out stays as it was.
    bool getField(std::string_view alias, std::string_view name, Value& out) override {
        const Value* v = find(alias, name);
        if (!v) return false;
        out = *v;
        return true;
    }
    bool putField(std::string_view, std::string_view, const Value&) override { return false; }
    bool isAlias(std::string_view alias) override { return alias.empty() || sameName(alias, "UD"); }

private:
    // A linear search in the order of fields_: ID matches at the first entry, AKTIV only at the
    // tenth, so a field's position adds to its cost.
    const Value* find(std::string_view alias, std::string_view name) const {
        if (!alias.empty() && !sameName(alias, "UD")) return nullptr;
        for (const auto& [n, v] : fields_)
            if (sameName(n, name)) return &v;
        return nullptr;
    }
    std::vector<std::pair<std::string, Value>> fields_;
};

void evaluate(benchmark::State& state, const char* text) {
    BenchRecord rec;
    setFieldProvider(&rec);
    ExprPtr e = compile(text);
    for (auto _ : state) benchmark::DoNotOptimize(eval(e));
    setFieldProvider(nullptr);
    state.SetLabel(text);
}

void BM_KeyOneField(benchmark::State& s) { evaluate(s, "ID"); }
void BM_KeyUpperJoin(benchmark::State& s) { evaluate(s, "upper(name+vorname)"); }
void BM_KeyDateAndCode(benchmark::State& s) { evaluate(s, "DtoS(Datum) + Religion"); }
// On this record the key is "   7" + "20240305" + "0800", 16 characters.
void BM_KeyNumberDateTime(benchmark::State& s) { evaluate(s, "str(B,4,0) + dtos(Datum) + Start"); }
// All three conditions hold here ("05" < "10", AKTIV is true, "MEI" is in "MEIER"), so no early
// false can cut the evaluation short.
void BM_Filter(benchmark::State& s) { evaluate(s, "REIHUNG < '10' .and. AKTIV .and. 'MEI' $ upper(NAME)"); }

// The same key shape with functions that only return a text: what the
// evaluator itself costs, without the number and date formatting.
void BM_KeyShapeEvaluatorOnly(benchmark::State& s) {
    // The fixed texts equal what str(B,4,0) and dtos(Datum) give for this record, so the joined
    // key has the same length and content.
    registerFunction("BenchStr", [](std::vector<Value>&) { return Value("   7"); });
    registerFunction("BenchDtoS", [](std::vector<Value>&) { return Value("20240305"); });
    evaluate(s, "BenchStr(B,4,0) + BenchDtoS(Datum) + Start");
}

void BM_PrivateVariable(benchmark::State& state) {
    BenchRecord rec;
    setFieldProvider(&rec);
    PrivateScope scope;
    // No field of the record has this name, so the record cannot answer for it; the comparison is
    // "20240305" >= "20240101".
    scope.declare("CodVonDt", "20240101");
    ExprPtr e = compile("DtoS(Datum) >= CodVonDt");
    for (auto _ : state) benchmark::DoNotOptimize(eval(e));
    setFieldProvider(nullptr);
}

void BM_BlockCall(benchmark::State& state) {
    BenchRecord rec;
    setFieldProvider(&rec);
    // The block is built once, outside the loop; each call then computes 1 + 7.
    Value b = evalText("{|n| n + B}");
    std::vector<Value> args{Value(1)};
    for (auto _ : state) {
        // Every round starts from the same argument, whatever the call did to the vector; this
        // assignment is timed too.
        args[0] = Value(1);
        benchmark::DoNotOptimize(b.call(args));
    }
    setFieldProvider(nullptr);
}

// Needs no field provider, as nothing is evaluated; releasing the compiled expression is timed
// along with building it.
void BM_Compile(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(compile("str(B,4,0) + dtos(Datum) + Start"));
}

BENCHMARK(BM_KeyOneField);
BENCHMARK(BM_KeyUpperJoin);
BENCHMARK(BM_KeyDateAndCode);
BENCHMARK(BM_KeyNumberDateTime);
BENCHMARK(BM_KeyShapeEvaluatorOnly);
BENCHMARK(BM_Filter);
BENCHMARK(BM_PrivateVariable);
BENCHMARK(BM_BlockCall);
BENCHMARK(BM_Compile);

}  // namespace

BENCHMARK_MAIN();
