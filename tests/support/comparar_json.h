#pragma once

// QCOMPARE for JSON values: on a mismatch both sides are printed as JSON.
//     COMPARE_JSON(answer["resources"], Json::array({"stream"}));

#include <nlohmann/json.hpp>

#include <QTest>

#define COMPARE_JSON(actual, expected)                                                                  \
    do {                                                                                                \
        const nlohmann::ordered_json a_ = (actual);                                                     \
        const nlohmann::ordered_json e_ = (expected);                                                   \
        QVERIFY2(a_ == e_, (a_.dump() + " != " + e_.dump()).c_str());                                   \
    } while (false)
