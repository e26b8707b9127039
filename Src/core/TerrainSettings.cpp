/*
 * Writes and reads the terrain record as one flat sequence of fields followed by a counted list of
 * layers. Both methods must keep the same field order, since the stream carries no field tags.
 * Loading fills a local record and assigns it to the object only after the last layer has been
 * read.
 */
#include "core/TerrainSettings.hpp"

#include "core/RecordStream.hpp"

TerrainSettings::TerrainSettings()
{
    TerrainLayerData layer;
    layers.Append(layer);
}

bool TerrainSettings::SaveToUserData(int /*version*/, CDataRecorder& stream)
{
    bool ok = (stream << flag1) && (stream << value2) && (stream << value3);
    ok = ok && (stream << flag9) && (stream << value10) && (stream << value11);
    ok = ok && (stream << flag12) && (stream << value13) && (stream << value14) && (stream << value15);
    ok = ok && (stream << flag16);
    for (Int16 v : values17to22) ok = ok && (stream << v);
    ok = ok && (stream << contourStart) && (stream << contourInterval) && (stream << contourEnd);
    // These two follow the contour values although they are declared before flag9; moving them
    // would shift every later field for the reader.
    ok = ok && (stream << flag7) && (stream << flag8);
    const Int32 n = static_cast<Int32>(layers.GetSize());
    ok = ok && (stream << n);
    for (GS::UIndex i = 0; ok && i < layers.GetSize(); ++i) {
        const TerrainLayerData& layer = layers[i];
        GS::UniString name = layer.name;
        // Only the copy is cut, so a 300-unit name is written as 255 units while the layer in
        // memory keeps all 300.
        if (name.GetLength() > MaxLayerNameUnits) name = name.GetSubstring(0, MaxLayerNameUnits);
        ok = (stream << name) && (stream << layer.thickness);
    }
    return ok;
}

bool TerrainSettings::LoadFromUserData(int /*version*/, CDataRecorder& stream)
{
    if (!RecordStream::HoldsAtLeast(stream, FixedPartSize)) return false;
    TerrainSettings r;
    bool ok = (stream >> r.flag1) && (stream >> r.value2) && (stream >> r.value3);
    ok = ok && (stream >> r.flag9) && (stream >> r.value10) && (stream >> r.value11);
    ok = ok && (stream >> r.flag12) && (stream >> r.value13) && (stream >> r.value14) && (stream >> r.value15);
    ok = ok && (stream >> r.flag16);
    for (Int16& v : r.values17to22) ok = ok && (stream >> v);
    ok = ok && (stream >> r.contourStart) && (stream >> r.contourInterval) && (stream >> r.contourEnd);
    ok = ok && (stream >> r.flag7) && (stream >> r.flag8);
    Int32 n = 0;
    ok = ok && (stream >> n);
    // Each entry needs at least its text's count and its thickness.
    if (!ok || n < 0 || static_cast<UInt64>(n) * 12u > stream.GetBytesLeft()) return false;
    // The constructor already put one default layer in r; without clearing it, a stored count of 2
    // would give three layers.
    r.layers.Clear();
    for (Int32 i = 0; i < n; ++i) {
        TerrainLayerData layer;
        if (!(stream >> layer.name) || !(stream >> layer.thickness)) return false;
        if (layer.name.GetLength() > MaxLayerNameUnits) layer.name = layer.name.GetSubstring(0, MaxLayerNameUnits);
        if (!r.layers.Append(layer)) return false;
    }
    *this = r;
    return true;
}
