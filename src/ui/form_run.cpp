// A run in the main window: the window locked while a run works, the batch
// progress panel with its cancel button, work on a thread of its own while
// the window stays painted, and a close asked for during a run.

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <atomic>
#include <exception>
#include <thread>

#include "ui/form_common.h"
#include "ui/orvalis_form.h"

using orvalis::window::button;
using orvalis::window::fromBytes;
using orvalis::window::label;

QWidget* TOrvalisForm::buildBatchPanel() {
  batchPanel_ = new QFrame(this);
  batchPanel_->setObjectName("BatchProgressPanel");
  auto* row = new QHBoxLayout(batchPanel_);
  batchLabel_ = label("", "BatchProgressLabel", batchPanel_);
  batchBar_ = new QProgressBar(batchPanel_);
  batchBar_->setObjectName("BatchProgressBar");
  cancelBatchButton_ =
      button("Cancel batch", "CancelBatchButton", "Stop the batch run after the site that is running now", batchPanel_);
  row->addWidget(batchLabel_);
  row->addWidget(batchBar_, 1);
  row->addWidget(cancelBatchButton_);
  batchPanel_->hide();
  connect(cancelBatchButton_, &QPushButton::clicked, this, [this] { cancelRequested_ = true; });
  return batchPanel_;
}

void TOrvalisForm::beginRun(const QString& what, bool showPanel) {
  running_ = true;
  cancelRequested_ = false;
  OrvalisControl_->setEnabled(false);
  menuBar()->setEnabled(false);
  if (showPanel) {
    batchLabel_->setText(what);
    batchBar_->setRange(0, 0);
    cancelBatchButton_->setEnabled(true);
    batchPanel_->show();
    QApplication::processEvents();
  }
  QApplication::setOverrideCursor(Qt::BusyCursor);
}

void TOrvalisForm::endRun() {
  QApplication::restoreOverrideCursor();
  batchPanel_->hide();
  OrvalisControl_->setEnabled(true);
  menuBar()->setEnabled(true);
  running_ = false;
  if (closeAfterRun_) close();
}

void TOrvalisForm::runInBackground(const std::string& what,
                                   const std::function<void(const ProgressReport&, const CancelQuery&)>& work) {
  // The work runs on a thread of its own (and its helpers); this thread keeps
  // the window painted and shows the units done until it ends.
  beginRun(fromBytes(what) + "…", true);
  std::atomic<long> done = 0;
  std::atomic<bool> finished = false;
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      work([&](long n) { done = n; }, [&] { return cancelRequested_.load(); });
    } catch (...) {
      error = std::current_exception();
    }
    finished = true;
  });
  QEventLoop loop;
  QTimer poll;
  connect(&poll, &QTimer::timeout, &loop, [&] {
    batchLabel_->setText(QString("%1: %2 done").arg(fromBytes(what)).arg(done.load()));
    if (finished) loop.quit();
  });
  poll.start(50);
  loop.exec();
  worker.join();
  endRun();
  if (error) std::rethrow_exception(error);
}

bool TOrvalisForm::batchProgress(int sitesDone, int sitesListed) {
  batchBar_->setRange(0, sitesListed);
  batchBar_->setValue(sitesDone);
  batchLabel_->setText(QString("Sites done: %1 of %2").arg(sitesDone).arg(sitesListed));
  QApplication::processEvents();
  return !cancelRequested_;
}

void TOrvalisForm::closeEvent(QCloseEvent* event) {
  if (running_) {
    // A batch stops between two sites; the window closes after it.
    cancelRequested_ = true;
    closeAfterRun_ = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}
