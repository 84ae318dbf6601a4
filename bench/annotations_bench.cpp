// The annotation list as the 3D view reads it, and the class file as the
// program reads it at start: every role of 1,000 annotations through the
// list model, and a class file of 100 classes of 20 fields each, beside the
// JSON library's bare parse of the same text.

#include <benchmark/benchmark.h>

#include <QObject>

#include <boost/make_shared.hpp>
#include <nlohmann/json.hpp>

#include "scene/Scene.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationClass.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "ui/annotations/models/SceneAnnotationModel.h"

namespace {

class BenchSceneView : public QObject, public AnnotationSceneView {
public:
    boost::weak_ptr<TarnOperator> annotationEngine() const override { return engine; }
    TooN::SE3<double> activeCoordinateSystem() const override { return {}; }
    bool isConnectingAnnotations() const override { return false; }
    boost::weak_ptr<TarnOperator> engine;
};

void BM_AnnotationModelEveryRole(benchmark::State& state)
{
    auto engine = boost::make_shared<TarnOperator>();
    {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(engine->sceneModel().mShared.annotations);
        for (int i = 0; i < 1000; ++i) {
            auto a = std::make_shared<SceneAnnotation>(AnnotationPosition(TooN::makeVector(float(i), 2.f, 3.f)));
            a->applyDefaultClass();
            a->setCaption(L"Annotation " + std::to_wstring(i));
            // Half in NAD83 without a code, half in WGS 84: both paths of the map role.
            a->setLatLong(40.0 + i * 1e-4, -100.0, 10.0, i % 2 == 0 ? -1 : 4326);
            set->annotations.push_back(a);
        }
    }
    BenchSceneView view;
    view.engine = engine;
    SceneAnnotationModel model;
    model.setSceneVI(&view);
    const QList<int> roles = model.roleNames().keys();
    for (auto _ : state)
        for (int row = 0; row < 1000; ++row)
            for (int role : roles)
                benchmark::DoNotOptimize(model.data(model.index(row, 3), role));
}
BENCHMARK(BM_AnnotationModelEveryRole)->Unit(benchmark::kMillisecond);

std::string bigClassFile()
{
    AnnotationClassList classes;
    for (int c = 0; c < 100; ++c) {
        auto annotationClass = std::make_shared<SceneAnnotationClass>();
        annotationClass->name = L"Class " + std::to_wstring(c);
        for (int f = 0; f < 20; ++f) {
            const int type = f == 0 ? AnnotationFieldBase::Text : 1 + f % 6;
            std::shared_ptr<AnnotationFieldBase> field(createAnnotationField(type));
            field->name = L"Field " + std::to_wstring(f) + L" of class " + std::to_wstring(c);
            annotationClass->fields.push_back(field);
        }
        classes.push_back(annotationClass);
    }
    return writeAnnotationClasses(classes);
}

void BM_ClassFileRead(benchmark::State& state)
{
    const std::string text = bigClassFile();
    for (auto _ : state) {
        AnnotationClassList classes;
        std::string error;
        benchmark::DoNotOptimize(readAnnotationClasses(text, classes, error));
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_ClassFileRead)->Unit(benchmark::kMillisecond);

void BM_ClassFileBareJsonParse(benchmark::State& state)
{
    const std::string text = bigClassFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_ClassFileBareJsonParse)->Unit(benchmark::kMillisecond);

} // namespace
