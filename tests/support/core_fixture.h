/* A test fixture that owns one core context. */
#ifndef FOLVEX_TEST_CORE_FIXTURE_H
#define FOLVEX_TEST_CORE_FIXTURE_H

#include <functional>

#include <gtest/gtest.h>

#include "pc_core.h"

class CoreFixture : public ::testing::Test {
protected:
    pdc_core *pdc = nullptr;

    void SetUp() override
    {
        pdc = pdc_new_core(nullptr, nullptr, nullptr, nullptr, nullptr,
                           "Folvex", "7.0.5");
        ASSERT_NE(pdc, nullptr);
    }
    void TearDown() override
    {
        if (pdc != nullptr)
            pdc_delete_core(pdc);
        pdc = nullptr;
    }

    /* runs body in a protected block; the error number raised, 0 if none */
    int raised(const std::function<void()> &body)
    {
        return pdc_try(pdc, body) ? pdc_get_errnum(pdc) : 0;
    }
};

#endif
