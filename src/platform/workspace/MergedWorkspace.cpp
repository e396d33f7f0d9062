/*
 * Joins two workspaces into one answer, with the primary asked first and the secondary filling in.
 * A signal from either source only prompts a new query; the base class then decides whether the
 * merged answer changed.
 */
#include "platform/workspace/MergedWorkspace.h"

// The primary must be present, since the queries use it unchecked; only the secondary may be null.
MergedWorkspace::MergedWorkspace(std::unique_ptr<Workspace> primary, std::unique_ptr<Workspace> secondary, QObject *parent)
    : Workspace(parent), m_primary(std::move(primary)), m_secondary(std::move(secondary))
{
    for (Workspace *source : {m_primary.get(), m_secondary.get()}) {
        if (!source)
            continue;
        connect(source, &Workspace::applicationActivated, this, &MergedWorkspace::sourceChanged);
        connect(source, &Workspace::applicationDeactivated, this, &MergedWorkspace::sourceChanged);
    }
    setInitialFrontmost(frontmostApplication());
}

MergedWorkspace::~MergedWorkspace() = default;

std::optional<RunningApplication> MergedWorkspace::frontmostApplication()
{
    if (std::optional<RunningApplication> frontmost = m_primary->frontmostApplication())
        return frontmost;
    return m_secondary ? m_secondary->frontmostApplication() : std::nullopt;
}

QList<RunningApplication> MergedWorkspace::runningApplications(const QString &applicationIdentifier)
{
    QList<RunningApplication> applications = m_primary->runningApplications(applicationIdentifier);
    if (!m_secondary)
        return applications;
    for (const RunningApplication &application : m_secondary->runningApplications(applicationIdentifier)) {
        // Process 42 seen by both sources is kept once, in the primary's version. Without a
        // positive process ID there is nothing reliable to match, so the whole values are
        // compared.
        const bool known = std::any_of(applications.cbegin(), applications.cend(), [&](const RunningApplication &other) {
            return application.processID > 0 ? other.processID == application.processID : other == application;
        });
        if (!known)
            applications.append(application);
    }
    return applications;
}

// Either source moved: announce the change of the merged answer, deactivation first.
void MergedWorkspace::sourceChanged()
{
    // A change in the secondary stays silent while the primary names the same application.
    announceFrontmost(frontmostApplication());
}
