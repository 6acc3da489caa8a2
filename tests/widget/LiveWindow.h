// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeDisk.h"
#include "Form1.h"
#include "UnderWine.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The real window and the controller wired as the program wires them, on a
// folder of a sandbox that the test changes as another program would. The
// dialogs stay scripted by Services; Controller may count what it is told.
template <class Controller, class Services> class LiveWindow
{
protected:
    QString folder() const { return m_sandbox->path() + QStringLiteral("/shown"); }

    // False when the sandbox or its folder could not be made.
    bool makeSandbox()
    {
        m_sandbox = std::make_unique<QTemporaryDir>();
        return m_sandbox->isValid() && QDir().mkpath(folder());
    }

    // The window on folder() with its entry `row` selected, not yet shown.
    void openWindow(int row)
    {
        m_disk = std::make_unique<FakeDisk>();
        m_services = std::make_unique<Services>(*m_disk);
        m_form = std::make_unique<Form1>();
        m_controller = std::make_unique<Controller>(*m_form, *m_services);
        m_form->setEvents(m_controller.get());
        m_form->setDirPath(folder());
        m_form->setListIndex(row);
    }

    // Closes all; what the dialogs saw is read first and checked last, so a
    // failed check leaves nothing behind for the next test.
    void closeWindow()
    {
        const QStringList errors = m_services ? m_services->errors() : QStringList();
        const int pending = m_services ? m_services->pendingPrompts() : 0;
        if (m_form)
            m_form->setEvents(nullptr);
        m_form.reset();
        m_controller.reset();
        m_services.reset();
        m_disk.reset();
        m_sandbox.reset();
        QCOMPARE(errors, QStringList());
        QCOMPARE(pending, 0);
    }

    std::unique_ptr<QTemporaryDir> m_sandbox;
    std::unique_ptr<FakeDisk> m_disk;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<Form1> m_form;
    std::unique_ptr<Controller> m_controller;
};
